// The shared corpus beside the source tree (../shared/corpus): real firmware files from public
// repositories, and SOURCES.tsv, what outside readers read from each. Tests that use it skip when
// it is not there (a clone elsewhere); no file of it is copied into the repository.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantor::test {

// The corpus folder, empty when there is none beside the source tree sourceDir.
std::filesystem::path SharedCorpus(const std::string& sourceDir);

// One row of SOURCES.tsv.
struct CorpusRow {
    std::string file;    // under files/
    std::string format;  // "TI-TXT", "Intel HEX", "ELF", ...
    std::string ranges;  // "1100-6E3F,FFE0-FFFF"
    uint32_t bytes = 0;
    std::string oracle;  // which outside readers agree
};

// Every row of corpus's SOURCES.tsv, in its order.
std::vector<CorpusRow> CorpusRows(const std::filesystem::path& corpus);

}  // namespace vantor::test
