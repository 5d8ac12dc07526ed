# Every library the project links, all from Debian packages that scripts/setup installs.
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(date REQUIRED)
find_package(CURL REQUIRED)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# Worksheets and stroke drawings: the application loads these when it first draws (DrawingLibraries);
# tools and tests that draw on their own link them.
pkg_check_modules(DRAWING REQUIRED IMPORTED_TARGET pangocairo cairo-pdf cairo-svg librsvg-2.0)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gobject-2.0)
pkg_check_modules(ESPEAK_NG REQUIRED IMPORTED_TARGET espeak-ng)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(LIBEXIF REQUIRED IMPORTED_TARGET libexif)
# JPEG photos of answer sheets: libjpeg-turbo decodes at a reduced scale while it decodes.
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
# PNG image data is inflated once by zlib, counting, before stb_image decodes it (a decompression bomb).
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)

# tl::expected and stb are header-only and ship no CMake package.
find_path(TL_EXPECTED_INCLUDE_DIR tl/expected.hpp REQUIRED)
add_library(tl_expected INTERFACE)
target_include_directories(tl_expected SYSTEM INTERFACE ${TL_EXPECTED_INCLUDE_DIR})

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

# Answer-sheet photos: the sheet found and straightened by OpenCV's imgproc. Debian's packages of the two
# modules ship neither a CMake package nor a pkg-config file (those come with the whole of OpenCV).
find_path(OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIBRARY opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIBRARY opencv_imgproc REQUIRED)
add_library(velmarin_opencv INTERFACE)
target_include_directories(velmarin_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(velmarin_opencv INTERFACE ${OPENCV_IMGPROC_LIBRARY} ${OPENCV_CORE_LIBRARY})
