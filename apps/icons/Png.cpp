/*
 * Encodes RGBA pixels as a PNG in memory and writes it to disk. EncodePng first tries to index the
 * colours. With at most 256 of them it stores one byte a pixel and a palette, otherwise full RGBA
 * under whichever filter choice deflates smallest. Scanlines prepares the rows, Deflate packs
 * them, and PutChunk frames each part. An empty string stands for failure all the way up to
 * WritePng, which turns it into an error message.
 */
#include "Png.hpp"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace qvr::icons {
namespace {

// Most significant byte first, as PNG requires: 540 is written as 00 00 02 1c.
void PutU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// The length counts the data alone, while the checksum covers the type and the data, so `start` is
// taken after the length. `type` must have four characters.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    // Taken only after the appends, which may move the string's buffer. The checksum is computed
    // before PutU32 adds to `out`.
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    PutU32(out,
           static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes, static_cast<uInt>(out.size() - start))));
}

std::string Deflate(const std::string& raw) {
    // `size` goes in as the buffer's capacity, enough for the worst case, and comes back as the
    // length used.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// Picks the neighbour nearest to a + b - c. Ties must go to a, then b, because the decoder repeats
// the same choice. With a = 10, b = 20, c = 15 the estimate is 15 and c wins.
int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Row `y` (of `stride` bytes, `bpp` bytes a pixel) through PNG filter `filter` (0 none ... 4 Paeth).
void FilterRow(const uint8_t* row, const uint8_t* above, size_t stride, size_t bpp, int filter,
               std::string& out) {
    // Each row starts with its filter number, which makes it stride + 1 bytes long.
    out += static_cast<char>(filter);
    for (size_t i = 0; i < stride; ++i) {
        // Left, above and above-left; those outside the picture count as 0.
        const int a = i >= bpp ? row[i - bpp] : 0, b = above ? above[i] : 0;
        const int c = above && i >= bpp ? above[i - bpp] : 0;
        const int predicted = filter == 1   ? a
                              : filter == 2 ? b
                              : filter == 3 ? (a + b) / 2
                              : filter == 4 ? Paeth(a, b, c)
                                            : 0;
        // Differences wrap modulo 256 and the decoder's addition wraps back: 5 predicted as 10 is
        // stored as 251, and 251 + 10 gives 5 again.
        out += static_cast<char>((row[i] - predicted) & 0xff);
    }
}

// The filtered scanlines: one filter for every row, or (`filter` 5) each row's filter chosen by the
// smallest sum of its bytes taken as signed, the usual guess at what deflates best.
std::string Scanlines(const std::vector<uint8_t>& pixels, int width, int height, size_t bpp, int filter) {
    const size_t stride = static_cast<size_t>(width) * bpp;
    std::string out, trial;
    out.reserve((stride + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * stride;
        // Points at the unfiltered pixels, so the choice made for one row does not affect the
        // next.
        const uint8_t* above = y > 0 ? row - stride : nullptr;
        if (filter < 5) {
            FilterRow(row, above, stride, bpp, filter, out);
            continue;
        }
        std::string best;
        long bestCost = -1;
        for (int f = 0; f < 5; ++f) {
            trial.clear();
            FilterRow(row, above, stride, bpp, f, trial);
            long cost = 0;
            // Skips the filter number at index 0. A stored 251 reads as -5 and costs 5, so small
            // differences either way are cheap.
            for (size_t i = 1; i < trial.size(); ++i) cost += std::abs(static_cast<int8_t>(trial[i]));
            // The strict comparison leaves a tie with the lower filter number.
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                best = trial;
            }
        }
        out += best;
    }
    return out;
}

std::string Header(int width, int height, int colourType) {
    std::string ihdr;
    PutU32(ihdr, static_cast<uint32_t>(width));
    PutU32(ihdr, static_cast<uint32_t>(height));
    ihdr += static_cast<char>(8);  // bits per sample (or per palette index)
    ihdr += static_cast<char>(colourType);
    ihdr.append(3, '\0');  // deflate, adaptive filtering, no interlace
    return ihdr;
}

}  // namespace

std::string EncodePng(const RgbaImage& image) {
    // Negative sides become 0 before the cast, which would otherwise turn them into huge sizes.
    const size_t pixels = static_cast<size_t>(image.width > 0 ? image.width : 0) *
                          static_cast<size_t>(image.height > 0 ? image.height : 0);
    if (pixels == 0 || image.rgba.size() != pixels * 4) return {};

    // An indexed picture when its colours fit a palette.
    std::unordered_map<uint32_t, uint8_t> index;
    std::string palette, alpha;
    std::vector<uint8_t> indexed(pixels);
    // The 257th colour ends the loop. Its index has wrapped to 0 and `indexed` is left incomplete,
    // but neither is used, since the RGBA branch then runs.
    for (size_t i = 0; i < pixels && index.size() <= 256; ++i) {
        const uint8_t* p = &image.rgba[i * 4];
        const uint32_t key = static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        // A new colour gets the number of colours seen before it, which is also its position in
        // `palette` and `alpha`.
        auto [it, added] = index.try_emplace(key, static_cast<uint8_t>(index.size()));
        if (added && index.size() <= 256) {
            palette.append({static_cast<char>(p[0]), static_cast<char>(p[1]), static_cast<char>(p[2])});
            alpha += static_cast<char>(p[3]);
        }
        indexed[i] = it->second;
    }
    std::string idat;
    int colourType = 3;
    if (index.size() <= 256) {
        idat = Deflate(Scanlines(indexed, image.width, image.height, 1, 0));  // no filter suits an index best
    } else {
        colourType = 6;
        for (int filter = 0; filter <= 5; ++filter) {
            std::string trial = Deflate(Scanlines(image.rgba, image.width, image.height, 4, filter));
            // A filter choice whose deflate failed is skipped, so encoding fails only when all six
            // do.
            if (!trial.empty() && (idat.empty() || trial.size() < idat.size())) idat = std::move(trial);
        }
    }
    if (idat.empty()) return {};

    std::string out = "\x89PNG\r\n\x1a\n";
    PutChunk(out, "IHDR", Header(image.width, image.height, colourType));
    if (colourType == 3) {
        // Both tables must come before IDAT, and tRNS after PLTE. Entry i of each belongs to the
        // same colour.
        PutChunk(out, "PLTE", palette);
        PutChunk(out, "tRNS", alpha);
    }
    PutChunk(out, "IDAT", idat);
    PutChunk(out, "IEND", {});
    return out;
}

bool WritePng(const RgbaImage& image, const std::string& path, std::string& error) {
    const std::string bytes = EncodePng(image);
    if (bytes.empty()) {
        error = "cannot encode an empty picture as \"" + path + "\"";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes, so a full disk may show up only here. The file is closed
    // even after a short write.
    if (file && std::fclose(file) != 0) written = false;
    if (!written) {
        error = "cannot write the picture to \"" + path + "\": check that its folder exists and is writable";
        return false;
    }
    return true;
}

}  // namespace qvr::icons
