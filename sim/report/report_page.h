// The drive report of --report: one HTML file that holds a run (or every run of a sweep) and the
// page's own style and script, nothing fetched, to be opened by double-click and looked through
// in a browser: the chart over distance or time, the cab and the event log at a cursor.
#pragma once

#include <string>
#include <vector>

#include "report/drive_data.h"

namespace corvane::sim {

// One run on the page.
struct ReportRun {
    std::string label;    // the script's file name, or NAME = VALUE of a sweep
    std::string message;  // why the run ended early or is incomplete, whole; empty when neither
    const DriveData* drive;
};

// The page's text.
std::string renderReport(const std::string& title, const std::vector<ReportRun>& runs);

// The page's data alone, as the page reads it (JSON), for tests.
std::string reportData(const std::string& title, const std::vector<ReportRun>& runs);

}  // namespace corvane::sim
