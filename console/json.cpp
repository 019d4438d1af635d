/*
 * Builds the JSON document by hand in one growing string, row by row, then the totals and the exit
 * code. Text values go through `put_string`, which keeps the output ASCII, while the helpers above
 * `json_of` write keys, numbers and nested counts. The layout matters as well as the content,
 * because `event_text` cuts the totals line out of the finished text.
 */
#include "report.h"

#include <array>
#include <cstdio>

#include "arguments.h"

namespace console {

namespace {

// Text as a JSON string of ASCII alone: quotes, backslashes, control characters and every character
// beyond ASCII escaped (\uXXXX, a surrogate pair above U+FFFF), so the document reads the same in
// any code page a capturing shell decodes it with. Bytes that are not UTF-8 (a Linux file name may
// hold any) become U+FFFD, so the document always parses.
void put_string(std::string& out, std::string_view text) {
    // Writes one UTF-16 unit as four hex digits; a code point above U+FFFF must be split into two
    // units before it gets here.
    const auto escape = [&](unsigned unit) {
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", unit & 0xFFFFu);
        out += escaped;
    };
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c < 0x20) {
            escape(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the length. Continuation bytes (0x80 to 0xBF) and 0xC0 and 0xC1,
        // which could only start overlong forms, get 0 and so count as invalid.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        // The length check against the end of the text must come before the loop, which reads
        // `text[i + k]` without a test of its own.
        bool valid = length != 0 && c <= 0xF4 && i + length <= text.size();
        unsigned code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // No overlong forms, surrogates or code points beyond U+10FFFF.
        valid = valid && !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
                !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            escape(0xFFFD);
            ++i;
            continue;
        }
        if (code > 0xFFFF) {
            escape(0xD800 + ((code - 0x10000) >> 10));
            escape(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            escape(code);
        }
        i += length;
    }
    out += '"';
}

void put_key(std::string& out, std::string_view key) {
    put_string(out, key);
    out += ": ";
}

// The files a row (or the run) measured or freed, and for a clean what stayed, in all and by why, each
// followed by ", ". Appended piece by piece: GCC 12 warns of the temporaries a chain of + would make.
void put_number(std::string& out, std::string_view key, std::int64_t value) {
    put_key(out, key);
    out += std::to_string(value);
}

void put_count(std::string& out, const junk::FileCount& count) {
    out += '{';
    put_number(out, "files", count.files);
    out += ", ";
    put_number(out, "bytes", count.bytes);
    out += '}';
}

// Ends with ", " in both forms, so the caller must write one more member after it; `json_of` puts
// the freed or measured bytes there.
void put_counts(std::string& out, bool clean, std::int64_t files, const junk::FileCount& kept,
                const std::array<junk::FileCount, 3>& by_reason) {
    put_number(out, "files", files);
    out += ", ";
    if (!clean)
        return;
    put_number(out, "kept_files", kept.files);
    out += ", ";
    put_number(out, "kept_bytes", kept.bytes);
    out += ", ";
    put_key(out, "kept");
    out += '{';
    // The order must match the arrays `json_of` passes in (in use, read-only, no right), since
    // names and counts are paired by index alone.
    constexpr std::array<std::string_view, 3> REASONS = {"in_use", "read_only", "no_right"};
    for (std::size_t i = 0; i < REASONS.size(); ++i) {
        if (i != 0)
            out += ", ";
        put_key(out, REASONS[i]);
        put_count(out, by_reason[i]);
    }
    out += "}, ";
}

} // namespace

std::string json_of(const Report& report) {
    const bool clean = report.command == Command::clean;
    // The byte amount has a different key for each command, so a reader can't take measured bytes
    // for freed ones.
    const std::string_view amount = clean ? "freed" : "bytes";
    std::string out = "{\n  \"schema\": 1,\n  ";
    put_key(out, "command");
    put_string(out, clean ? "clean" : "scan");
    out += ",\n  ";
    put_key(out, "started");
    put_string(out, report.started);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", report.seconds);
    out += ",\n  \"seconds\": ";
    out += seconds;
    out += ",\n  \"rows\": [";
    int problems = 0;
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const junk::RowOutcome& row = report.rows[i];
        out += i == 0 ? "\n    {" : ",\n    {";
        put_key(out, "id");
        put_string(out, id_of_key(row.key));
        out += ", ";
        put_key(out, "label");
        put_string(out, row_label(row.key));
        // The key is present for every row of an all-profiles run, as null where the row belongs
        // to no single profile, and absent from other runs.
        if (report.all_profiles) {
            out += ", ";
            put_key(out, "profile");
            if (row.profile.empty())
                out += "null";
            else
                put_string(out, row.profile);
        }
        out += ", ";
        put_key(out, "state");
        put_string(out, junk::state_name(row.state));
        out += ", ";
        put_key(out, "rule");
        if (row.rule.empty())
            out += "null";
        else
            put_string(out, row.rule);
        out += ", ";
        put_key(out, "at");
        if (row.rule_folder.empty())
            out += "null";
        else
            put_string(out, row.rule_folder);
        out += ", ";
        put_key(out, "folders");
        out += '[';
        for (std::size_t f = 0; f < row.folders.size(); ++f) {
            if (f)
                out += ", ";
            put_string(out, row.folders[f]);
        }
        out += "], ";
        // Unlike "rule" and "at", which become null, and "folders", which becomes [], this key is
        // left out when there is nothing to list.
        if (!row.running.empty()) {
            put_key(out, "running");
            out += '[';
            for (std::size_t r = 0; r < row.running.size(); ++r) {
                if (r)
                    out += ", ";
                put_string(out, row.running[r]);
            }
            out += "], ";
        }
        put_counts(out, clean, row.files, row.kept, {row.in_use, row.read_only, row.no_right});
        put_key(out, amount);
        out += std::to_string(row.bytes);
        out += '}';
        if (junk::is_problem(row.state))
            ++problems;
    }
    // With no rows the bracket closes on the same line, giving "rows": [].
    out += report.rows.empty() ? "],\n" : "\n  ],\n";
    // `totals_line` in event_record.cpp searches for this key with its newline and two-space
    // indent and copies up to the next newline. The totals must therefore stay on one line and
    // keep the trailing comma, as the shortened event puts its exit code right after them.
    out += "  \"totals\": {";
    put_number(out, "rows", static_cast<std::int64_t>(report.rows.size()));
    out += ", ";
    put_number(out, "problems", problems);
    out += ", ";
    put_counts(out, clean, report.files, report.kept, {report.in_use, report.read_only, report.no_right});
    put_number(out, amount, report.total);
    out += "},\n";
    // This is 1 exactly when the "problems" total is above 0, because both rest on
    // `junk::is_problem`.
    out += "  \"exit_code\": " + std::to_string(exit_code_of(report)) + "\n}\n";
    return out;
}

} // namespace console
