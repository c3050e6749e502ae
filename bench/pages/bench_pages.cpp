// Pages and Store mode:
// - list: the page list over 3,946 named pages (build, sort by name, the first screen's count);
// - copy: 500 pages of 45 keys exported into the import area and imported into an emptied
//   page area under their numbers (the two area switches of the command are file work, left out);
// - store: StoreSave replacing a sequence's record in a full area 1.
// Prints the median and worst of the rounds in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../stats.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "vocab/dbase.h"
#include "vocab/page.h"
#include "vocab/page_cmds.h"
#include "vocab/page_transfer.h"
#include "vocab/storemode.h"

using namespace vocab;

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 10;
    frame::bReportingOff = 1;
    frame::bHalted = 1;
    DbMessageSink = [](const char*) {};
    DbInitMemory(1);

    // The list: names in no order, mixed case.
    srand(7);
    for (int p = FIRST_USER_PAGE; p < FIRST_USER_PAGE + 3946; ++p) {
        char name[PAGE_NAME_SIZE];
        snprintf(name, sizeof name, "%c%c%c page %d", 'A' + rand() % 26, 'a' + rand() % 26, 'A' + rand() % 26, p);
        snprintf(pageState.PageNames[p], PAGE_NAME_SIZE, "%s", name);
    }
    static uint16_t pages[PAGE_LIST_MAX];
    std::vector<double> list;
    for (int r = 0; r < rounds; ++r) {
        const auto t = std::chrono::steady_clock::now();
        const int n = BuildPageList(0, nullptr, pages, PAGE_LIST_MAX);
        const int items = PageListItemCount(n, 0);
        list.push_back(bench::ms_since(t));
        if (r == 0) printf("list: %d pages, %d items on the first screen\n", n, items);
    }
    memset(pageState.PageNames, 0, sizeof pageState.PageNames);

    // The copy: 500 pages of 45 keys.
    std::vector<double> copy;
    for (int r = 0; r < rounds; ++r) {
        DbClearArea(PAGE_AREA);
        memset(pageState.PageNames, 0, sizeof pageState.PageNames);
        const std::string message(20, 'k');
        for (int p = 100; p < 600; ++p) {
            char name[PAGE_NAME_SIZE];
            snprintf(name, sizeof name, "Page %d", p);
            CreatePageHeader(p, 1, name, nullptr);
            for (int row = 0; row < 5; ++row)
                for (int c = 0; c < 9; ++c)
                    WritePageKey(p, row << 4 | c, {.message = message.data(), .messageLen = 20, .label = "label"});
        }
        if (r == 0) printf("copy: area 6 holds %d bytes\n", DbAreaSize(PAGE_AREA));
        const auto t = std::chrono::steady_clock::now();
        BuildMarkedPageList();
        MarkAllPages(1);
        AltDbCreate(DbAreaSize(PAGE_AREA));
        ExportMarkedPages();
        DbClearArea(PAGE_AREA);
        memset(pageState.PageNames, 0, sizeof pageState.PageNames);
        const int n = ImportMarkedPages(1, 1, 0);
        AltDbRelease();
        copy.push_back(bench::ms_since(t));
        if (r == 0) printf("copy: %d pages imported\n", n);
    }
    DbClearArea(PAGE_AREA);

    // The store: a full area 1, one record replaced by one of the same size.
    const std::string filler(40, 'm');
    for (int a = 1; a < 144; ++a)
        for (int b = 0; b < 144; ++b) {
            const uint8_t two[2] = {uint8_t(a), uint8_t(b)};
            if (DbWriteRecord(SEQ_AREA, two, 2, {.message = filler.data(), .messageLen = 40}) == DB_FULL) goto full;
        }
full:
    printf("store: area 1 holds %d bytes\n", DbAreaSize(SEQ_AREA));
    std::vector<double> store;
    for (int r = 0; r < rounds; ++r) {
        StoreState = StoreStateT{};
        StoreState.key[0] = 1;
        StoreState.key[1] = 1;
        StoreState.length = 2;
        StoreState.lookup = 2;
        snprintf(StoreState.message, sizeof StoreState.message, "%040d", r);
        StoreState.messageLen = 40;
        const auto t = std::chrono::steady_clock::now();
        const int ok = StoreSave();
        store.push_back(bench::ms_since(t));
        if (r == 0) printf("store: saved %d\n", ok);
    }
    bench::Stats{list}.print("list");
    bench::Stats{copy}.print("copy");
    bench::Stats{store}.print("store");
    return 0;
}
