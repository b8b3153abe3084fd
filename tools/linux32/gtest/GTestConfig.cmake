# Stands in for the GoogleTest package in the 32-bit build: the libraries are built from
# GoogleTest's sources by tools/linux32/CMakeLists.txt, which defines GTest::gtest and
# GTest::gtest_main before the project's tests ask for the package.
if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gtest_main)
  set(GTest_FOUND FALSE)
  set(GTest_NOT_FOUND_MESSAGE "GTest::gtest is defined only inside tools/linux32/CMakeLists.txt")
endif()
