// One event in the Application log for each console clean.

#include "administration.h"

#include <windows.h>

#include "wide_text.h"

namespace platform {

// Registers the source, writes one record and closes the handle whether or not the write
// succeeded; false means either step failed.
bool report_event(const std::string& source_utf8, std::uint32_t event_id, bool warning, const std::string& text_utf8) {
    const std::wstring source = detail::to_wide(source_utf8);
    const HANDLE log = ::RegisterEventSourceW(nullptr, source.c_str());
    if (!log)
        return false;
    const std::wstring text = detail::to_wide(text_utf8);
    // Holds only a pointer into `text`, which must outlive the call; the count of 1 passed below
    // must match this array's length.
    LPCWSTR strings[] = {text.c_str()};
    const BOOL done = ::ReportEventW(log, warning ? EVENTLOG_WARNING_TYPE : EVENTLOG_INFORMATION_TYPE, 0, event_id,
                                     nullptr, 1, 0, strings, nullptr);
    ::DeregisterEventSource(log);
    return done != FALSE;
}

} // namespace platform
