/*
 * Loads a 32-bit x86 Windows DLL into this process and keeps it there until the Image is
 * destroyed. Image::load runs the steps in a fixed order: read the whole file, check the headers
 * and copy the sections into a read-write anonymous mapping, apply base relocations when the image
 * did not land at its preferred base, fill the import table from the loader's system tables, then
 * switch each page to its section's protection, set up TLS and call the TLS callbacks and entry
 * point with the attach. map() fills base_, size_ and the directory RVAs that every later step
 * reads. Each image is kept in a file-wide list that the fault handler and the lookups by handle,
 * name and address search, and the destructor removes it from that list. pageProtections_ mirrors
 * what mprotect was given, so protections can be queried and changed per page.
 */
#include "pe_image.h"

#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pe_format.h"
#include "system_dlls.h"
#include "thread_block.h"

namespace corvane::sim::pe32 {

namespace {

// The unit of protection: each entry of pageProtections_ covers one such page, and size_ is a
// multiple of it.
constexpr uint32_t pageSize = 0x1000;

// PAGE_* protections as VirtualQuery reports them.
constexpr uint32_t pageReadOnly = 0x02;
constexpr uint32_t pageReadWrite = 0x04;
constexpr uint32_t pageExecuteRead = 0x20;
constexpr uint32_t pageExecuteReadWrite = 0x40;

// Pointers to the Images themselves, which this list does not own. load adds each image before the
// attach, and the destructor removes it again, including when load gives up after a failed attach.
std::vector<Image*> loadedImages;

// Example: roundUp(0x1801, 0x1000) = (0x1801 + 0xFFF) / 0x1000 * 0x1000 = 2 * 0x1000 = 0x2000.
uint32_t roundUp(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }

// A crash in the module's code is reported with the place in the module (the file name and
// the offset from its base, as a debugger of the DLL shows it), then the process ends.
void reportFault(int signal, siginfo_t* info, void* context) {
    // The instruction pointer saved in the interrupted context (the 32-bit register set) locates
    // the crash, while si_addr is the data address that faulted.
    const auto at = static_cast<Address>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EIP]);
    char message[512];
    int length = 0;
    for (const Image* image : loadedImages) {
        if (!image->contains(at)) continue;
        // The message goes into a stack buffer and out through write(2) rather than a stdio
        // stream. The offset is relative to the base the image was actually mapped at.
        length = std::snprintf(message, sizeof message,
                               "corvane-sim: the module crashed (signal %d, address 0x%08x) in %s at +0x%x\n", signal,
                               addressOf(info->si_addr), image->fileName().c_str(), at - image->base());
    }
    if (length == 0) {
        length = std::snprintf(message, sizeof message,
                               "corvane-sim: crashed (signal %d, address 0x%08x) at 0x%08x, outside the module\n",
                               signal, addressOf(info->si_addr), at);
    }
    // snprintf returns the length it would have written, so the count is clamped to the buffer
    // when the message was cut.
    if (length > 0) (void)write(STDERR_FILENO, message, std::min<size_t>(static_cast<size_t>(length), sizeof message));
    // _exit runs no destructors or atexit handlers, so no Image destructor calls the detach into a
    // module that has just crashed.
    _exit(3);
}

// SA_SIGINFO makes the kernel pass the siginfo and the saved context that reportFault reads. load
// calls this on every load, and installing the same handler again changes nothing.
void reportFaults() {
    struct sigaction action {};
    action.sa_sigaction = reportFault;
    action.sa_flags = SA_SIGINFO;
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(signal, &action, nullptr);
}

// The execute bit picks the EXECUTE_* family and the write bit the read-write member, so every
// section is at least readable. Example: a code section with execute but no write gives 0x20,
// execute-read.
uint32_t sectionProtection(uint32_t characteristics) {
    const bool write = (characteristics & sectionWrite) != 0;
    if ((characteristics & sectionExecute) != 0) return write ? pageExecuteReadWrite : pageExecuteRead;
    return write ? pageReadWrite : pageReadOnly;
}

// Only the four PAGE_* values above have an mmap equivalent; any other gives -1, which protect()
// refuses.
int mmapProtection(uint32_t protection) {
    switch (protection) {
        case pageReadOnly: return PROT_READ;
        case pageReadWrite: return PROT_READ | PROT_WRITE;
        case pageExecuteRead: return PROT_READ | PROT_EXEC;
        case pageExecuteReadWrite: return PROT_READ | PROT_WRITE | PROT_EXEC;
        default: return -1;
    }
}

// Bytes of the file at OFFSET into OUT; false past its end.
template <typename T>
bool readFile(const std::vector<uint8_t>& file, uint64_t offset, T& out) {
    // OFFSET is 64-bit, so a huge header offset cannot wrap the sum past the size check.
    if (offset + sizeof(T) > file.size()) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

}  // namespace

template <typename T>
bool Image::read(uint32_t rva, T& out) const {
    // The sum is widened to 64 bits so that an RVA near 2^32 cannot wrap below size_ and pass the
    // check.
    if (uint64_t{rva} + sizeof(T) > size_) return false;
    std::memcpy(&out, pointerAt<const uint8_t>(base_ + rva), sizeof(T));
    return true;
}

// The text must end with a NUL inside the image. strnlen looks no further than the image's end.
// Example: "abc" in the last three bytes gives length 3, equal to the remaining 3 bytes, so the
// read fails.
bool Image::readText(uint32_t rva, std::string& out) const {
    if (rva >= size_) return false;
    const char* text = pointerAt<const char>(base_ + rva);
    const size_t length = strnlen(text, size_ - rva);
    if (length == size_ - rva) return false;
    out.assign(text, length);
    return true;
}

std::unique_ptr<Image> Image::load(const std::string& path, std::string& error) {
    // The thread block and its FS segment must exist before any module code runs. Setting them up
    // first means a failure here leaves nothing mapped.
    if (threadBlock(error) == nullptr) return nullptr;
    reportFaults();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the file";
        return nullptr;
    }
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::unique_ptr<Image> image(new Image);
    std::error_code ec;
    // The error_code overload reports a failure through EC instead of throwing.
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    image->windowsPath_ = windowsPathOf(absolute.string());
    image->fileName_ = absolute.filename().string();
    // On failure the unique_ptr destroys the image: attached_ is still false, so no detach is
    // called, and the mapping is released if map() made one.
    if (!image->map(file, error) || !image->relocate(error) || !image->bindImports(error)) return nullptr;
    // Relocation and import binding have written into pages that are still read-write. The section
    // protections can only be applied after that, or those writes would fault on read-only or
    // execute-only pages.
    for (uint32_t page = 0; page < image->size_; page += pageSize) {
        const uint32_t protection = image->pageProtections_[page / pageSize];
        mprotect(pointerAt<void>(image->base_ + page), pageSize, mmapProtection(protection));
    }
    // Set up before the attach, so that the TLS callbacks and the entry point already find their
    // index and block.
    image->setUpTls();
    // Registered before the attach, so that a crash inside the entry point is reported with the
    // module offset and the lookups by handle find the module during its own attach.
    loadedImages.push_back(image.get());
    image->attached_ = true;
    // notify has three outcomes. True means attached. False with ERROR empty means the entry point
    // refused, so the detach is sent too. False with ERROR filled means a call broke the
    // convention; broken_ then stops every later call, including the destructor's detach.
    if (!image->notify(dllProcessAttach, error)) {
        if (error.empty()) {
            // As Windows does when the entry point refuses the attach: detach, then unload.
            image->notify(dllProcessDetach, error);
            error = "a dynamic link library (DLL) initialization routine failed (its entry point refused the attach)";
        } else {
            image->broken_ = true;
        }
        // Cleared so that the destructor, run when the unique_ptr goes away, does not send a
        // second detach.
        image->attached_ = false;
        return nullptr;
    }
    return image;
}

Image::~Image() {
    if (attached_ && !broken_) {
        std::string error;
        notify(dllProcessDetach, error);
        // endProcess does not return, so a detach that broke the calling convention ends the
        // process here.
        if (!error.empty()) endProcess(3, ("the module's detach: " + error).c_str());
    }
    std::erase(loadedImages, this);
    // Frees the TLS slot for a later image. tlsBlock_ is non-empty only when setUpTls claimed a
    // slot.
    if (!tlsBlock_.empty()) implicitTlsBlocks()[tlsIndex_] = 0;
    // base_ is still 0 when map() failed before any mapping was made.
    if (base_ != 0) munmap(pointerAt<void>(base_), size_);
}

bool Image::map(const std::vector<uint8_t>& file, std::string& error) {
    DosHeader dos;
    uint32_t signature = 0;
    FileHeader header;
    OptionalHeader32 optional{};
    // Each check below appends its reason to this prefix; the prefix is replaced once the format
    // is accepted and cleared on success.
    error = "not a 32-bit Windows DLL: ";
    if (!readFile(file, 0, dos) || dos.magic != dosMagic || !readFile(file, dos.peOffset, signature) ||
        signature != peSignature || !readFile(file, uint64_t{dos.peOffset} + 4, header)) {
        error += "no PE header";
        return false;
    }
    // The optional header follows the 4-byte signature and the file header.
    const uint64_t optionalAt = uint64_t{dos.peOffset} + 4 + sizeof header;
    const size_t directoriesAt = offsetof(OptionalHeader32, directories);
    if (header.machine != machineI386) {
        error += "made for another processor (machine " + std::to_string(header.machine) + ")";
        return false;
    }
    if ((header.characteristics & fileDll) == 0) {
        error += "a program, not a library";
        return false;
    }
    // The header must at least reach the directory array, both by its declared size and inside the
    // file.
    if (header.optionalHeaderSize < directoriesAt || optionalAt + directoriesAt > file.size()) {
        error += "its optional header is cut short";
        return false;
    }
    // Copies the smallest of the declared size, the struct's size and what is left of the file.
    // Fields beyond that keep the zeros from the {} initialisation.
    std::memcpy(&optional, file.data() + optionalAt,
                std::min<uint64_t>({header.optionalHeaderSize, sizeof optional, file.size() - optionalAt}));
    if (optional.magic != pe32Magic) {
        error += "not the 32-bit (PE32) format";
        return false;
    }
    error = "damaged DLL: ";
    // The upper bound on imageSize keeps the rounding in roundUp and every RVA sum well inside 32
    // bits.
    if (optional.sectionAlignment % pageSize != 0 || optional.imageSize == 0 || optional.imageSize > 0x10000000 ||
        optional.headersSize > optional.imageSize) {
        error += "section alignment or image size the loader cannot map";
        return false;
    }
    // A directory counts only if the header both announces it and has room for it, at 8 bytes
    // each. Example: with the directory array at offset 96 and a 224-byte optional header, all 16
    // fit, so directory(d) returns zeros only for d ≥ 16 or d ≥ directoryCount.
    const uint32_t directoryCount = std::min<uint32_t>(optional.directoryCount, 16);
    const uint32_t presentDirectories = static_cast<uint32_t>((header.optionalHeaderSize - directoriesAt) / 8);
    auto directory = [&](unsigned d) {
        return d < directoryCount && d < presentDirectories ? optional.directories[d] : DataDirectory{};
    };

    // Rounded to whole pages, so that pageProtections_ has exactly one entry per mapped page.
    size_ = roundUp(optional.imageSize, pageSize);
    preferredBase_ = optional.imageBase;
    entryPoint_ = optional.entryPoint;
    exportRva_ = directory(exportDirectory).rva;
    exportSize_ = directory(exportDirectory).size;
    importRva_ = directory(importDirectory).rva;
    relocationRva_ = directory(relocationDirectory).rva;
    relocationSize_ = directory(relocationDirectory).size;
    tlsRva_ = directory(tlsDirectory).rva;
    relocationsStripped_ = (header.characteristics & fileRelocationsStripped) != 0;

    // What would make the module's code run somewhere outside it is refused here, before
    // anything is mapped or called.
    if (uint64_t{relocationRva_} + relocationSize_ > size_) {
        error += "the base relocation table lies outside the image";
        return false;
    }
    // The table checks above use 64-bit sums, and relocate() relies on them to read the table
    // inside the image.
    if (entryPoint_ >= size_) {
        error += "its entry point lies outside the image";
        return false;
    }

    // A DLL that allows it goes where the system likes (as address space layout randomisation
    // puts it on Windows, which also puts its relocations to work); others at their own base,
    // and one without relocations only there, whatever its header allows.
    const bool relocatable = !relocationsStripped_ && relocationSize_ != 0;
    // A random base is used only when relocations exist to make it work and the header's
    // DYNAMIC_BASE flag allows it.
    const bool anyBase = relocatable && (optional.dllCharacteristics & dllDynamicBase) != 0;
    void* at = MAP_FAILED;
    if (!anyBase) {
        // MAP_FIXED_NOREPLACE fails rather than replacing whatever already occupies the preferred
        // range.
        at = mmap(pointerAt<void>(preferredBase_), size_, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        // An older kernel takes the flag as a hint and may map elsewhere.
        if (at != MAP_FAILED && addressOf(at) != preferredBase_) {
            munmap(at, size_);
            at = MAP_FAILED;
        }
    }
    // Reached when the preferred base was taken or a random base is allowed. Only a relocatable
    // image may go anywhere.
    if (at == MAP_FAILED && relocatable) {
        at = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    if (at == MAP_FAILED) {
        char base[16];
        std::snprintf(base, sizeof base, "0x%08x", preferredBase_);
        error = std::string("cannot map the image at its base address ") + base + ", and it has no relocations";
        return false;
    }
    base_ = addressOf(at);
    // Pages no section covers, such as the headers and gaps, stay read-only.
    pageProtections_.assign(size_ / pageSize, pageReadOnly);

    // The headers are clipped to the file, so a short file still maps.
    const uint32_t headersSize = std::min<uint32_t>(optional.headersSize, static_cast<uint32_t>(file.size()));
    std::memcpy(at, file.data(), headersSize);
    const uint64_t sectionsAt = optionalAt + header.optionalHeaderSize;
    for (uint32_t k = 0; k < header.sectionCount; ++k) {
        SectionHeader section;
        if (!readFile(file, sectionsAt + uint64_t{k} * sizeof section, section)) {
            error += "section table cut short";
            return false;
        }
        // A virtual size of 0 falls back to the raw size. Only the smaller of the two is copied,
        // so the tail beyond the raw data keeps the anonymous mapping's zeros.
        const uint32_t virtualSize = section.virtualSize != 0 ? section.virtualSize : section.rawSize;
        const uint32_t copied = std::min(section.rawSize, virtualSize);
        if (uint64_t{section.virtualAddress} + virtualSize > size_ ||
            (copied != 0 && uint64_t{section.rawPointer} + copied > file.size())) {
            error +=
                "section " + std::string(section.name, strnlen(section.name, 8)) + " lies outside the file or image";
            return false;
        }
        std::memcpy(pointerAt<void>(base_ + section.virtualAddress), file.data() + section.rawPointer, copied);
        const uint32_t protection = sectionProtection(section.characteristics);
        // Every page the section touches takes its protection, and a later section overrides any
        // page it shares with an earlier one. Example: address 0x1000 and size 0x1234 give pages 1
        // up to roundUp(0x2234) / 0x1000 = 3, so pages 1 and 2.
        for (uint32_t page = section.virtualAddress / pageSize;
             page < roundUp(section.virtualAddress + virtualSize, pageSize) / pageSize; ++page) {
            pageProtections_[page] = protection;
        }
    }
    error.clear();
    return true;
}

bool Image::relocate(std::string& error) {
    // The difference wraps modulo 2^32, and adding it still gives the right address. Example:
    // preferred base 0x10000000 and actual base 0x0F000000 give a delta of 0xFF000000, so
    // 0x10001234 becomes 0x0F001234.
    const uint32_t delta = base_ - preferredBase_;
    if (delta == 0) return true;
    // map() has checked that the table lies inside the image; each block must lie inside the
    // table, so that the walk only goes forward and ends.
    const uint32_t end = relocationRva_ + relocationSize_;
    // Blocks are read while at least a block header (page RVA and size) remains; fewer than 8
    // trailing bytes are ignored.
    for (uint32_t at = relocationRva_; end - at >= 8;) {
        uint32_t page = 0, blockSize = 0;
        if (!read(at, page) || !read(at + 4, blockSize) || blockSize < 8) {
            error = "damaged DLL: base relocation table cut short";
            return false;
        }
        if (blockSize > end - at) {
            error = "damaged DLL: a base relocation block of " + std::to_string(blockSize) +
                    " bytes runs past the relocation table";
            return false;
        }
        // Two-byte entries follow the 8-byte block header, up to the end of the block.
        for (uint32_t entryAt = at + 8; entryAt + 2 <= at + blockSize; entryAt += 2) {
            uint16_t entry = 0;
            if (!read(entryAt, entry)) {
                error = "damaged DLL: base relocation table cut short";
                return false;
            }
            // The top 4 bits are the type and the low 12 bits the offset in the block's page.
            // Example: entry 0x3123 on page 0x2000 is type 3 at RVA 0x2123.
            const unsigned type = entry >> 12;
            const uint32_t target = page + (entry & 0xFFFu);
            uint32_t value = 0;
            // Absolute entries are padding that keeps blocks aligned and change nothing.
            if (type == relocationAbsolute) continue;
            // Only full 32-bit (HIGHLOW) fixups are applied. read() also rejects a target that
            // lies outside the image.
            if (type != relocationHighLow || !read(target, value)) {
                error = "unsupported or damaged base relocation (type " + std::to_string(type) + ")";
                return false;
            }
            value += delta;
            std::memcpy(pointerAt<void>(base_ + target), &value, sizeof value);
        }
        at += blockSize;
    }
    return true;
}

bool Image::bindImports(std::string& error) {
    std::string missing;
    // An import RVA of 0 means there is no import table. Otherwise descriptors are read until one
    // whose name and address table are both 0.
    for (uint32_t at = importRva_; importRva_ != 0; at += sizeof(ImportDescriptor)) {
        ImportDescriptor descriptor;
        std::string dll;
        if (!read(at, descriptor)) {
            error = "damaged DLL: import table cut short";
            return false;
        }
        if (descriptor.name == 0 && descriptor.addressTable == 0) break;
        if (!readText(descriptor.name, dll)) {
            error = "damaged DLL: import table cut short";
            return false;
        }
        // Without a lookup table the address table itself holds the names. Each entry is read
        // before its slot is overwritten, so that case still works.
        const uint32_t lookup = descriptor.lookupTable != 0 ? descriptor.lookupTable : descriptor.addressTable;
        for (uint32_t k = 0;; ++k) {
            uint32_t entry = 0, slot = 0;
            if (!read(lookup + 4 * k, entry)) {
                error = "damaged DLL: import table cut short";
                return false;
            }
            if (entry == 0) break;
            // The slot's value is not needed; the read only confirms that the slot lies in the
            // image before it is written.
            if (!read(descriptor.addressTable + 4 * k, slot)) {
                error = "damaged DLL: import address table cut short";
                return false;
            }
            std::string name;
            Address bound = 0;
            // Ordinal imports become "#n" and stay bound to 0, since systemExport looks up by name
            // only, so they are always reported as missing.
            if ((entry & importByOrdinal) != 0) {
                name = std::to_string(entry & 0xFFFFu);
                name.insert(name.begin(), '#');
            } else if (!readText(entry + 2, name)) {
                error = "damaged DLL: import name outside the image";
                return false;
            } else {
                bound = systemExport(dll, name.c_str());
            }
            // Missing imports are collected rather than failing at once, so the error lists every
            // one. Each such slot is written as 0.
            if (bound == 0) {
                if (!missing.empty()) missing += ", ";
                missing.append(dll).append("!").append(name);
            }
            std::memcpy(pointerAt<void>(base_ + descriptor.addressTable + 4 * k), &bound, sizeof bound);
        }
    }
    if (!missing.empty()) {
        error = "it imports what this loader does not provide: " + missing;
        return false;
    }
    return true;
}

// Does nothing when the directory is absent, its data lies outside the image, or all
// implicitTlsCount slots are taken; the module's index variable is then left as the file had it.
void Image::setUpTls() {
    TlsDirectory32 tls;
    if (tlsRva_ == 0 || !read(tlsRva_, tls)) return;
    // An end not past the start gives an empty template.
    const uint32_t rawSize = tls.rawDataEnd > tls.rawDataStart ? tls.rawDataEnd - tls.rawDataStart : 0;
    // Checks the template's first and last byte, both absolute addresses after relocation. With an
    // empty template it checks only the start.
    if (!contains(tls.rawDataStart) || !contains(tls.rawDataStart + rawSize - (rawSize != 0)) ||
        !contains(tls.indexAddress)) {
        return;
    }
    uint32_t* blocks = implicitTlsBlocks();
    uint32_t index = 0;
    while (index < implicitTlsCount && blocks[index] != 0) ++index;
    if (index == implicitTlsCount) return;
    // The extra byte keeps the block non-empty even with no data and no zero fill, because the
    // destructor takes a non-empty block as a claimed slot. The zero-fill part comes zeroed.
    tlsBlock_.assign(rawSize + tls.zeroFillSize + 1, 0);
    std::memcpy(tlsBlock_.data(), pointerAt<const void>(tls.rawDataStart), rawSize);
    tlsIndex_ = index;
    // A non-zero slot is taken; the slot holds the block's address.
    blocks[index] = addressOf(tlsBlock_.data());
    // Stores the slot number in the module's index variable.
    std::memcpy(pointerAt<void>(tls.indexAddress), &index, sizeof index);
}

// The TLS callbacks, then the entry point, as the Windows loader calls them: (module, reason,
// null), standard call. False with ERROR empty when the entry point refused the attach; with
// ERROR filled when a call broke the calling convention.
bool Image::notify(uint32_t reason, std::string& error) {
    // The module handle is the base address, and the reserved argument is null.
    const uint32_t arguments[3] = {base_, reason, 0};
    TlsDirectory32 tls;
    if (tlsRva_ != 0 && read(tlsRva_, tls) && tls.callbacks != 0) {
        Address callback = 0;
        // A zero-terminated array of absolute callback addresses, walked only while it stays
        // inside the image.
        for (Address at = tls.callbacks; contains(at) && read(at - base_, callback) && callback != 0; at += 4) {
            // 12 is sizeof arguments, the three 32-bit values the callee is called with.
            error = conventionFault("a TLS callback", callWindows(callback, arguments, sizeof arguments), 12);
            if (!error.empty()) return false;
        }
    }
    // A module without an entry point is attached once its callbacks have run.
    if (entryPoint_ == 0) return true;
    const CallResult result = callWindows(base_ + entryPoint_, arguments, sizeof arguments);
    error = conventionFault("the entry point", result, 12);
    // The return value matters only for the attach, where 0 in EAX means the entry point refused.
    return error.empty() && (reason != dllProcessAttach || result.eax != 0);
}

// Linear search over the name table. The parallel ordinal table holds indexes relative to
// ordinalBase, so the base is added back and exportByOrdinal subtracts it again.
Address Image::exportNamed(const char* name) const {
    ExportDirectory exports;
    if (exportRva_ == 0 || !read(exportRva_, exports)) return 0;
    for (uint32_t k = 0; k < exports.nameCount; ++k) {
        uint32_t nameRva = 0;
        uint16_t index = 0;
        std::string exported;
        // Unreadable or different names are skipped rather than ending the search.
        if (!read(exports.names + 4 * k, nameRva) || !readText(nameRva, exported) || exported != name) continue;
        if (!read(exports.ordinals + 2 * k, index)) return 0;
        return exportByOrdinal(exports.ordinalBase + index);
    }
    return 0;
}

Address Image::exportByOrdinal(uint32_t ordinal) const {
    ExportDirectory exports;
    uint32_t rva = 0;
    // The subtraction is unsigned, so an ordinal below the base wraps and fails the count check.
    // Example: base 1 and ordinal 0 give 0xFFFFFFFF.
    if (exportRva_ == 0 || !read(exportRva_, exports) || ordinal - exports.ordinalBase >= exports.functionCount ||
        !read(exports.functions + 4 * (ordinal - exports.ordinalBase), rva) || rva == 0 || rva >= size_) {
        return 0;
    }
    // An address inside the export directory forwards to another DLL, which the loader lacks.
    if (rva - exportRva_ < exportSize_) return 0;
    return base_ + rva;
}

// ADDRESS must lie in the image; nothing here checks it.
uint32_t Image::pageProtection(Address address) const { return pageProtections_[(address - base_) / pageSize]; }

// Counts pages forward from ADDRESS's page while they share its protection. Example: pages
// read-only, read-only, execute-read from page 0 give 0x2000.
uint32_t Image::regionSize(Address address) const {
    const uint32_t first = (address - base_) / pageSize;
    uint32_t page = first;
    while (page < pageProtections_.size() && pageProtections_[page] == pageProtections_[first]) ++page;
    return (page - first) * pageSize;
}

bool Image::protect(Address from, uint32_t size, uint32_t protection) {
    const int flags = mmapProtection(protection);
    // The range must lie wholly inside the image, and its size must not be zero.
    if (flags < 0 || size == 0 || !contains(from) || !contains(from + size - 1)) return false;
    const uint32_t first = (from - base_) / pageSize;
    const uint32_t last = (from + size - 1 - base_) / pageSize;
    // mprotect takes whole pages, so the range is widened to the pages it touches. The table
    // changes only after mprotect succeeds.
    if (mprotect(pointerAt<void>(base_ + first * pageSize), (last - first + 1) * pageSize, flags) != 0) return false;
    for (uint32_t page = first; page <= last; ++page) pageProtections_[page] = protection;
    return true;
}

Image* imageAt(Address handle) {
    for (Image* image : loadedImages) {
        if (image->base() == handle) return image;
    }
    return nullptr;
}

Image* imageNamed(const std::string& name) {
    // Either separator counts, so both Windows and Linux forms work.
    const size_t slash = name.find_last_of("\\/");
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    for (Image* image : loadedImages) {
        const std::string& own = image->fileName();
        // Example: "A.DLL" or "a" both find an image whose file name is "a.dll".
        if (strcasecmp(own.c_str(), file.c_str()) == 0 || strcasecmp(own.c_str(), (file + ".dll").c_str()) == 0) {
            return image;
        }
    }
    return nullptr;
}

Image* imageContaining(Address address) {
    for (Image* image : loadedImages) {
        if (image->contains(address)) return image;
    }
    return nullptr;
}

// Example: "/opt/m/a.dll" becomes "Z:\opt\m\a.dll".
std::string windowsPathOf(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Examples: "Z:\a\b" gives "/a/b" and "Z:" gives "/". "C:\x" is refused, and so is "Z:x", whose
// third character is not a separator. "dir\f.dll" gives the relative "dir/f.dll". A bare "f.dll"
// is refused, as is a name beginning with two separators.
bool linuxPathOf(const char* windowsPath, std::string& linuxPath) {
    if (windowsPath == nullptr || windowsPath[0] == '\0') return false;
    std::string path = windowsPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.size() >= 2 && path[1] == ':') {
        if ((path[0] != 'Z' && path[0] != 'z') || (path.size() > 2 && path[2] != '/')) return false;
        path = path.size() > 2 ? path.substr(2) : std::string("/");
    } else if (path.find('/') == std::string::npos || path.starts_with("//")) {
        return false;
    }
    linuxPath = path;
    return true;
}

}  // namespace corvane::sim::pe32
