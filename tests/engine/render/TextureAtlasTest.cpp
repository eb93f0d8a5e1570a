#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/render/detail/TextureAtlas.hpp"

namespace qvr {
namespace {

// While it lives, glibc's malloc fills what it hands out with a pattern, so memory that the atlas takes
// unset (CallocPages::Written) and fails to zero shows. Works() is false where the allocator ignores it
// (a sanitiser's own).
class DirtyMalloc {
public:
    DirtyMalloc() {
#if defined(__GLIBC__)
        mallopt(M_PERTURB, 0xA5);
        constexpr std::size_t kProbe = std::size_t{1} << 24;  // as large as the atlas: mapped pages too
        void* probe = std::malloc(kProbe);
        works_ = probe && static_cast<volatile uint8_t*>(probe)[kProbe - 1] != 0;
        std::free(probe);
#endif
    }
    ~DirtyMalloc() {
#if defined(__GLIBC__)
        mallopt(M_PERTURB, 0);
#endif
    }
    bool Works() const { return works_; }

private:
    bool works_ = false;
};

class TextureAtlasTest : public ::testing::TestWithParam<CallocPages> {};

// The texture holds only the rows the cells reach, in powers of two, so a small screen's art stays small;
// growing keeps what was baked and tells uploaders to start again. Rows read as zero until written, whether
// the allocator's fresh pages do (Lazy) or the atlas zeroes them as the texture grows (Written).
TEST_P(TextureAtlasTest, RowsGrowInPowersOfTwoWithTheCellsAndKeepTheirPixels) {
    DirtyMalloc dirty;
    if (GetParam() == CallocPages::Written && !dirty.Works())
        GTEST_SKIP() << "this allocator leaves new memory as it was: unzeroed rows would not show";
    TextureAtlas atlas(GetParam());
    ASSERT_EQ(atlas.TextureRows(), TextureAtlas::kMinTextureRows);
    EXPECT_EQ(atlas.Row(TextureAtlas::kMinTextureRows - 1)[TextureAtlas::kSize * 4 - 1], 0)
        << "the first rows start clear";
    EXPECT_EQ(atlas.Pixels().size(), static_cast<std::size_t>(atlas.TextureRows()) * atlas.Stride());
    EXPECT_EQ(atlas.Pixels()[0], 0xFF) << "the white block";
    const uint8_t* storage = atlas.Pixels().data();

    auto first = atlas.Place(100, 60);
    ASSERT_TRUE(first);
    atlas.Row(first->y)[first->x * 4] = 7;
    EXPECT_EQ(atlas.TextureRows(), 128);

    const uint64_t version = atlas.Version();
    auto tall = atlas.Place(TextureAtlas::kSize, 200);  // a shelf of its own, below the first
    ASSERT_TRUE(tall);
    EXPECT_GE(atlas.TextureRows(), tall->y + tall->height);
    EXPECT_EQ(atlas.TextureRows(), 512);
    EXPECT_GT(atlas.Version(), version);
    EXPECT_FLOAT_EQ(atlas.VScale(), 4.0f);
    EXPECT_EQ(atlas.Pixels().size(), static_cast<std::size_t>(512) * atlas.Stride());
    EXPECT_EQ(atlas.Row(first->y)[first->x * 4], 7) << "baked pixels survive the growth";
    EXPECT_EQ(atlas.Pixels().data(), storage) << "growing stays within the reserve: no allocation";
    const int lastRow = tall->y + tall->height - 1;
    EXPECT_EQ(atlas.Row(lastRow)[TextureAtlas::kSize * 4 - 1], 0) << "grown rows start clear";
    atlas.Row(lastRow)[TextureAtlas::kSize * 4 - 1] = 9;

    atlas.Clear();
    EXPECT_EQ(atlas.TextureRows(), 512) << "a cleared atlas keeps its texture";
    EXPECT_EQ(atlas.Row(first->y)[first->x * 4], 0);
    EXPECT_EQ(atlas.Row(lastRow)[TextureAtlas::kSize * 4 - 1], 0) << "a clear reaches every row written";

    // Filling it: never more rows than the square, and a cell that does not fit is refused.
    while (atlas.Place(TextureAtlas::kSize, 300)) {
    }
    EXPECT_EQ(atlas.TextureRows(), TextureAtlas::kSize);
    EXPECT_FLOAT_EQ(atlas.VScale(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(CallocPages, TextureAtlasTest,
                         ::testing::Values(CallocPages::Lazy, CallocPages::Written), [](const auto& info) {
                             return info.param == CallocPages::Lazy ? "Lazy" : "Written";
                         });

}  // namespace
}  // namespace qvr
