#pragma once

#include <gtest/gtest.h>
#include <QImage>
#include <QString>

// Reference-image checks for drawing tests.
//
// MatchesReferenceImage compares a rendered image with a PNG under a test data folder, channel by
// channel with a tolerance. When they differ, the rendered image is written beside the reference as
// "<name>.actual.png" so that the two can be looked at side by side. Running the tests with
// DZ_UPDATE_REFERENCE_IMAGES=1 (re)writes the references instead; look at them before committing.
namespace ImageComparison {

// The largest channel difference at which two pixels still count as equal.
constexpr int kDefaultTolerance = 2;

testing::AssertionResult MatchesReferenceImage(const QImage &actual, const QString &referencePath,
                                               int tolerance = kDefaultTolerance);

// The number of pixels whose channels differ by more than tolerance; -1 when the sizes differ.
qsizetype CountDifferentPixels(const QImage &a, const QImage &b, int tolerance);

} // namespace ImageComparison
