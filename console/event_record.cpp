#include "event_record.h"

#include <cstdio>
#include <map>

namespace console {

namespace {

// JSON has '%' only inside strings, where \u0025 is the same character.
std::string without_percent(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '%')
            out += "\\u0025";
        else
            out += c;
    }
    return out;
}

// The text as ReportEventW counts it: the JSON is ASCII, one UTF-16 unit a byte; anything beyond ASCII
// counts as one unit a lead byte, as many as UTF-16 needs for it at most.
std::size_t utf16_units(const std::string& text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The document's own totals line, as `json_of` wrote it: one road for what the totals say.
std::string totals_line(const Report& report, const std::string& json) {
    const std::string key = "\n  \"totals\": ";
    const std::size_t at = json.find(key);
    const std::size_t end = at == std::string::npos ? at : json.find('\n', at + key.size());
    if (end != std::string::npos)
        return json.substr(at + 1, end - at - 1);
    std::size_t problems = 0;
    for (const junk::RowOutcome& row : report.rows)
        problems += junk::is_problem(row.state) ? 1 : 0;
    return "  \"totals\": {\"rows\": " + std::to_string(report.rows.size()) +
           ", \"problems\": " + std::to_string(problems) + ", \"" +
           (report.command == Command::clean ? "freed" : "bytes") + "\": " + std::to_string(report.total) + "},";
}

// State names, numbers and ISO times: the summary holds no text of the user's, so nothing needs escaping.
std::string summary(const Report& report, int exit_code, const std::string& json) {
    std::map<std::string, std::size_t> by_state;
    for (const junk::RowOutcome& row : report.rows)
        ++by_state[std::string(junk::state_name(row.state))];
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", report.seconds);
    std::string out = "{\n  \"schema\": 1,\n  \"command\": \"" +
                      std::string(report.command == Command::clean ? "clean" : "scan") + "\",\n  \"started\": \"" +
                      report.started + "\",\n  \"seconds\": " + seconds +
                      ",\n  \"rows_listed\": false,\n  \"rows_by_state\": {";
    bool first = true;
    for (const auto& [state, count] : by_state) {
        out += (first ? "\"" : ", \"") + state + "\": " + std::to_string(count);
        first = false;
    }
    out += "},\n" + totals_line(report, json) + "\n  \"exit_code\": " + std::to_string(exit_code) + "\n}\n";
    return out;
}

} // namespace

std::string event_text(const Report& report, int exit_code, const std::string& json) {
    std::string whole = without_percent(json);
    if (utf16_units(whole) <= EVENT_TEXT_LIMIT)
        return whole;
    return without_percent(summary(report, exit_code, json));
}

std::string record_clean(const Report& report, int exit_code, const std::string& json, const EventWriter& write) {
    if (write(event_text(report, exit_code, json), exit_code != 0))
        return {};
    return "Dustrova: catatan pembersihan ini tidak dapat ditulis ke Event Log (Application).\n";
}

} // namespace console
