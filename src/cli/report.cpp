/*
 * Writes the terminal's state as plain text in a fixed order: the screen rows, the cell attributes
 * if wanted, then one labelled line for each further item. It reads the shared screen, terminal,
 * settings and printer state without changing it, so the caller must have finished feeding input
 * and pressing keys first.
 */
#include "cli/report.h"

#include <cstdint>
#include <string>

#include "comm/printer.h"
#include "config/settings.h"
#include "emulator/unicode_cells.h"
#include "emulator/terminal_state.h"
#include "emulator/vio.h"

namespace zem {

namespace {

const ScreenCell& cell_at(int row, int col)
{
    return vio_cell(row, col);
}

void print_rows(std::FILE* out)
{
    std::string line;
    for (int row = 0; row < kRows; ++row) {
        line.clear();
        for (int col = 0; col < vio.cols; ++col)
            append_cell_utf8(line, cell_at(row, col));
        line += '\n';
        std::fputs(line.c_str(), out);
    }
}

void print_cells(std::FILE* out)
{
    for (int row = 0; row < kRows; ++row) {
        std::fprintf(out, "cells %d", row);
        for (int col = 0; col < vio.cols; ++col) {
            const ScreenCell& cell = cell_at(row, col);
            // Two hex digits each with no gap: attribute 0x1f and extended attribute 0x02 print as
            // 1f02.
            std::fprintf(out, " %02x%02x", cell.attr, cell.ext);
        }
        std::fputc('\n', out);
    }
}

// An empty sequence prints the bare label without a trailing blank; the two bytes 0x1b 0x5b print
// as "1b5b" after it.
void print_bytes(std::FILE* out, const char* label, std::string_view bytes)
{
    std::fputs(label, out);
    if (!bytes.empty())
        std::fputc(' ', out);
    // The cast matters where char is signed: without it the byte 0xff would be widened to a
    // negative int and print as ffffffff.
    for (char b : bytes)
        std::fprintf(out, "%02x", static_cast<std::uint8_t>(b));
    std::fputc('\n', out);
}

}  // namespace

void print_report(std::FILE* out, bool with_cells, std::string_view sent)
{
    print_rows(out);
    if (with_cells)
        print_cells(out);
    std::fprintf(out, "cursor %d %d\n", term.cursor_row, term.cursor_col);
    std::fprintf(out, "pending_wrap %d\n", term.pending_wrap ? 1 : 0);
    std::fprintf(out, "margins %d %d\n", term.top_margin, term.bottom_margin);
    std::fprintf(out, "terminal %d\n", settings.terminal);
    // Which half of a double-height row it is, only the window needs.
    std::fputs("line_attr", out);
    for (std::uint8_t attr : term.line_attr)
        std::fprintf(out, " %d", attr & (kDoubleWidth | kDoubleHeight));
    std::fputc('\n', out);
    print_bytes(out, "sent", sent);
    print_bytes(out, "printed", printer.printer_capture);
}

}  // namespace zem
