// Reading back what the game saved to a store file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/storage/FileKeyValueStore.hpp"

namespace qvr::test {

// The values in the store file at `path`. A file that does not parse fails the test; what could be read
// is returned all the same.
// A file store writes in the background: this waits for the saves it was handed (nothing for other stores).
inline void FlushStore(KeyValueStore& store) {
    if (auto* file = dynamic_cast<FileKeyValueStore*>(&store)) file->Flush();
}

inline std::map<std::string, int32_t> ReadStoreFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::map<std::string, int32_t> values;
    std::string reason;
    EXPECT_TRUE(FileKeyValueStore::Parse(ss.str(), values, reason)) << reason;
    return values;
}

}  // namespace qvr::test
