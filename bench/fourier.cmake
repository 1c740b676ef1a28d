# The peer transform the Fourier benchmark compares against.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)
target_link_libraries(${name} PRIVATE PkgConfig::FFTW3)
