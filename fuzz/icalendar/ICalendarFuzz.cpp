// Arbitrary bytes read as an iCalendar file to import holidays from, for a few years the album's
// calendars could show. A clear error is the expected answer to a broken file; anything else that
// escapes, crashes or hangs is a finding.

#include "calendar/ICalendarImport.h"
#include "platform/Error.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        ReadICalendarText(text, QStringLiteral("fuzz.ics"), {1900, 2027, 2100});
    } catch (const EError &) {
    }
    return 0;
}
