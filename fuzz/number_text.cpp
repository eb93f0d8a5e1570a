// The number writers and readers against the C library: any 8 bytes as a double (and the first 4 as a
// float) give libc's shortest and "%.*g" texts; any bytes as text read as strtod and strtof read them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../tests/support/LibcNumberText.hpp"
#include "FuzzCheck.hpp"
#include "engine/text/NumberText.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qvr;
    if (size >= 8) {
        double d;
        float f;
        std::memcpy(&d, data, sizeof d);
        std::memcpy(&f, data, sizeof f);
        QVR_FUZZ_CHECK(FormatDouble(d) == test::LibcShortest(d, 17));
        QVR_FUZZ_CHECK(FormatFloat(f) == test::LibcShortest(f, 9));
        const int digits = size > 8 ? data[8] % 30 + 1 : 9;
        QVR_FUZZ_CHECK(GeneralText(d, digits) == test::LibcGeneral(d, digits));
    }
    const std::string text(reinterpret_cast<const char*>(data), size < 2000 ? size : 2000);
    const std::string mismatch = test::LibcReadMismatch(text);
    if (!mismatch.empty()) std::fprintf(stderr, "%s\n", mismatch.c_str());
    QVR_FUZZ_CHECK(mismatch.empty());
    return 0;
}
