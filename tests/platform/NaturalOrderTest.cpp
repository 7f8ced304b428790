/*
 * Checks the natural order: runs of digits compare by their value, case does not decide the order,
 * leading zeros and numbers longer than 64 bits are handled, and names that differ only in case
 * still get a fixed order.
 */
#include "platform/NaturalOrder.h"

#include <gtest/gtest.h>

namespace {

TEST(NaturalOrderTest, NumbersInNamesCountByTheirValue)
{
    // x99999999999999999999 and x100000000000000000000 both exceed 64 bits, so they can only be
    // ordered by digit count and then digit by digit.
    QStringList names = {QStringLiteral("img10.jpg"), QStringLiteral("IMG3.jpg"), QStringLiteral("img2.jpg"),
                         QStringLiteral("z19"),       QStringLiteral("z2"),       QStringLiteral("z10"),
                         QStringLiteral("img002.jpg"), QStringLiteral("a"),       QStringLiteral("img2b.jpg"),
                         QStringLiteral("x99999999999999999999"), QStringLiteral("x100000000000000000000")};
    SortNaturally(names);
    EXPECT_EQ(names, QStringList({QStringLiteral("a"), QStringLiteral("img002.jpg"), QStringLiteral("img2.jpg"),
                                  QStringLiteral("img2b.jpg"), QStringLiteral("IMG3.jpg"), QStringLiteral("img10.jpg"),
                                  QStringLiteral("x99999999999999999999"), QStringLiteral("x100000000000000000000"),
                                  QStringLiteral("z2"), QStringLiteral("z10"), QStringLiteral("z19")}));
    EXPECT_FALSE(NaturalLess(u"img2", u"img2"));
    // Exactly one of the two directions has to hold, so the sort stays stable for such names.
    EXPECT_NE(NaturalLess(u"Img2", u"img2"), NaturalLess(u"img2", u"Img2")) << "a fixed order for names equal but for case";
}

} // namespace
