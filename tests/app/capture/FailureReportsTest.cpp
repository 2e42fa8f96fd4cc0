/*
 * Checks that failure sentences are returned at once outside a batch and are collected inside one
 * until the outermost batch closes. The first failure is kept apart from the collected texts and
 * survives the end of the batch.
 */
#include "app/capture/FailureReports.h"

#include <gtest/gtest.h>

using vesk::library::FailureKind;

namespace
{
vesk::library::Failure failure (FailureKind kind)
{
    return vesk::library::failureOf (kind, "action", "reason");
}

// Built from failureReason, so rewording a reason does not break the tests. This runs during
// static initialisation, before any test starts.
const juce::String busyLine = "The scan was not saved: " + vesk::library::failureReason (FailureKind::busy) + ".";
const juce::String goneLine = "The IR was not removed: " + vesk::library::failureReason (FailureKind::gone) + ".";
}

TEST (FailureReports, OutsideABatchTheSentenceShowsAtOnce)
{
    vesk::capture::FailureReports reports;
    EXPECT_EQ (reports.report ("The scan was not saved", failure (FailureKind::busy)), busyLine);
    EXPECT_EQ (reports.kept->kind, FailureKind::busy);
    EXPECT_FALSE (reports.flush()) << "nothing was collected";
}

TEST (FailureReports, NestedBatchesShowEverythingWhenTheOutermostEnds)
{
    vesk::capture::FailureReports reports;
    // open returns whether a batch was already open, and that value must go back to the matching
    // close: false marks the outermost batch, whose end returns the collected lines.
    const bool outerWasOpen = reports.open();
    EXPECT_FALSE (outerWasOpen);
    EXPECT_FALSE (reports.report ("The scan was not saved", failure (FailureKind::busy)));

    const bool innerWasOpen = reports.open();
    EXPECT_TRUE (innerWasOpen);
    EXPECT_FALSE (reports.report ("The IR was not removed", failure (FailureKind::gone)));
    EXPECT_FALSE (reports.close (innerWasOpen)) << "the inner end shows nothing";
    EXPECT_TRUE (reports.batchOpen());

    // Lines are joined in the order they were reported, one per row.
    EXPECT_EQ (reports.close (outerWasOpen), busyLine + "\n" + goneLine);
    EXPECT_FALSE (reports.batchOpen());
    // The kept failure stays the first one.
    EXPECT_EQ (reports.kept->kind, FailureKind::busy);

    // A batch that collected nothing leaves the status alone.
    const bool wasOpen = reports.open();
    EXPECT_FALSE (reports.close (wasOpen));
}
