// Builds NDX indexes over an existing table with libxbase64 (Debian libxbase64-dev):
//   gen_ndx TABLE INDEX EXPRESSION [INDEX EXPRESSION ...]
// Its multi-page trees come out malformed, so keep each index within one page (24 keys of 12
// bytes, 31 numeric keys) and keep character key lengths a multiple of 4.
#include <cstdio>
#include <xbase64/xbase64.h>

int main(int argc, char **argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: gen_ndx TABLE INDEX EXPRESSION...\n");
        return 2;
    }
    xbXBase xbase;
    xbDbf table(&xbase);
    table.AutoLockOff();
    if (table.OpenDatabase(argv[1]) != XB_NO_ERROR) return 1;
    for (int i = 2; i + 1 < argc; i += 2) {
        xbNdx index(&table);
        if (index.CreateIndex(argv[i], argv[i + 1], XB_NOT_UNIQUE, XB_OVERLAY) != XB_NO_ERROR ||
            index.ReIndex() != XB_NO_ERROR)
            return 1;
        index.CloseIndex();
    }
    table.CloseDatabase();
    return 0;
}
