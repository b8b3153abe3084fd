// A 32-bit Windows DLL loaded into this process as the Windows loader does it: sections mapped
// with their protections at a base of the system's choosing, base relocations applied, imports
// bound to the loader's system DLLs, the TLS block and index set up, then the TLS callbacks and
// the entry point notified of the attach; at unload the same two notified of the detach.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "windows_call.h"

namespace corvane::sim::pe32 {

class Image {
public:
    // Loads the DLL at PATH (a Linux path). Null, with ERROR filled, if the file is not a
    // 32-bit x86 DLL, imports what the loader does not provide (all such names listed), or its
    // entry point refuses the attach.
    static std::unique_ptr<Image> load(const std::string& path, std::string& error);

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    // Notifies the detach (unless the module broke a call's conventions) and unmaps it.
    ~Image();

    Address base() const { return base_; }
    bool contains(Address address) const { return address - base_ < size_; }
    // The exported function NAME, or of the given ordinal; 0 if there is none.
    Address exportNamed(const char* name) const;
    Address exportByOrdinal(uint32_t ordinal) const;
    // The module's file as Windows names it (Z:\path\Corvane.dll) and its file name.
    const std::string& windowsPath() const { return windowsPath_; }
    const std::string& fileName() const { return fileName_; }

    // The protection (PAGE_* value) of the page at ADDRESS, and changing it for a range.
    uint32_t pageProtection(Address address) const;
    bool protect(Address from, uint32_t size, uint32_t protection);
    // The run of pages from ADDRESS's page on with its protection, in bytes.
    uint32_t regionSize(Address address) const;

    // After a call that broke the calling convention nothing of the module runs any more.
    void markBroken() { broken_ = true; }

private:
    Image() = default;
    bool map(const std::vector<uint8_t>& file, std::string& error);
    bool relocate(std::string& error);
    bool bindImports(std::string& error);
    void setUpTls();
    bool notify(uint32_t reason, std::string& error);

    template <typename T>
    bool read(uint32_t rva, T& out) const;
    bool readText(uint32_t rva, std::string& out) const;

    Address base_ = 0;
    uint32_t size_ = 0;
    uint32_t preferredBase_ = 0;
    uint32_t entryPoint_ = 0;
    uint32_t exportRva_ = 0, exportSize_ = 0;
    uint32_t importRva_ = 0;
    uint32_t relocationRva_ = 0, relocationSize_ = 0;
    uint32_t tlsRva_ = 0;
    bool relocationsStripped_ = false;
    std::vector<uint32_t> pageProtections_;
    std::vector<uint8_t> tlsBlock_;
    uint32_t tlsIndex_ = 0;
    bool attached_ = false;
    bool broken_ = false;
    std::string windowsPath_;
    std::string fileName_;
};

// The loaded images, as the process's module list: by handle (base address), by file name
// (any letter case; ".dll" may be left out), and the one holding an address.
Image* imageAt(Address handle);
Image* imageNamed(const std::string& name);
Image* imageContaining(Address address);

// The Windows name of a Linux path (drive Z: is the root, as under Wine), and back: a path on
// drive Z: or without a drive (relative to the working folder); false for other drives and
// for a bare file name, which Windows looks for in its own folder (there is none here).
std::string windowsPathOf(const std::string& linuxPath);
bool linuxPathOf(const char* windowsPath, std::string& linuxPath);

}  // namespace corvane::sim::pe32
