# 32-bit x86 Linux with the code generation of the 32-bit Windows module: SSE2 arithmetic
# (never the x87 unit's extended precision) and no fused multiply-add, for every object of the
# build, GoogleTest and corvane-sim included. Programs are linked statically and run through
# the i386 user-mode emulator, so neither 32-bit libraries nor the kernel's 32-bit support are
# needed to run them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -ffp-contract=off")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386-static)
