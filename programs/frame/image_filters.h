// The image file dialogs' filter lists, and the library file type the selected filter stands for.
// The first two filters are the original programs' (TI-TXT 1, Intel HEX 2) at their indexes; the
// further types follow them, and last a filter of every image file, whose type the file's content
// tells.
#pragma once

#include <QString>

#include <cstdint>

namespace vantor::frame {

// The open dialog's: TI-TXT, Intel HEX, S-record, ELF, then all images.
QString OpenImageFilters();
// The save dialog's (a file read from the target): TI-TXT and Intel HEX, as the original programs
// offered them.
QString SaveImageFilters();

// The 1-based index of the "all images" filter in OpenImageFilters().
inline constexpr int AllImagesFilter = 5;

// The file type the filter at the 1-based index of OpenImageFilters() (SaveImageFilters() is its
// start) names: 1, 2, VantorFileSRecord, VantorFileElf; 0 for the all-images filter and for an
// index that names no filter.
int32_t FileTypeOfFilter(int filterIndex);

// For the all-images filter: the file type of the file at path as its content tells it (and its
// name does not contradict), into fileType. Returns the refusal that names the file, empty when
// a type was found.
QString FileTypeOfContent(const QString& path, int32_t& fileType);

}  // namespace vantor::frame
