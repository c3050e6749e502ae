// The key-function table: one slot per function code, filled by the subsystems' registration
// routines at start-up and read by the dispatcher. The slots are atomics: a test may register
// the rows again while another thread of the program runs.
#include "function_table.h"

#include <array>
#include <atomic>

#include "frame/crt.h"

namespace language {

namespace {

std::array<std::atomic<FunctionHandler>, LAST_TABLE_CODE + 1> g_rows{};
std::array<std::atomic<ParamDisplay>, LAST_TABLE_CODE + 1> g_displays{};

}  // namespace

void RegisterFunctionRows(std::span<const FunctionRow> rows) {
    for (const FunctionRow& row : rows) {
        if (!FRAME_CHECK(row.code >= FIRST_TABLE_CODE && row.code <= LAST_TABLE_CODE && row.handler)) continue;
        FunctionHandler expected = nullptr;
        if (g_rows[row.code].compare_exchange_strong(expected, row.handler)) continue;
        FRAME_CHECK(expected == row.handler);
    }
}

FunctionHandler FindFunctionRow(int code) {
    if (code < FIRST_TABLE_CODE || code > LAST_TABLE_CODE) return nullptr;
    return g_rows[code].load(std::memory_order_acquire);
}

void RegisterParamDisplay(int code, ParamDisplay display) {
    if (!FRAME_CHECK(code >= FIRST_TABLE_CODE && code <= LAST_TABLE_CODE)) return;
    g_displays[code].store(display, std::memory_order_release);
}

bool ParamHasDisplay(int code) {
    return code >= FIRST_TABLE_CODE && code <= LAST_TABLE_CODE && g_displays[code].load(std::memory_order_acquire);
}

const char* ParamDisplayText(int code, const char* param) {
    if (code < FIRST_TABLE_CODE || code > LAST_TABLE_CODE || !param) return nullptr;
    const ParamDisplay display = g_displays[code].load(std::memory_order_acquire);
    return display ? display(param) : nullptr;
}

}  // namespace language
