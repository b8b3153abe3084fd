// The parts of the 32-bit Windows executable format (PE32) the loader reads, with the field
// layout of the file. The file is read through memcpy into these records, never through casts
// of the raw bytes, so that a damaged file cannot make the loader read out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane::sim::pe32 {

struct DosHeader {
    uint16_t magic;  // "MZ"
    uint8_t unused[58];
    uint32_t peOffset;  // where the "PE\0\0" signature stands
};

struct FileHeader {
    uint16_t machine;
    uint16_t sectionCount;
    uint32_t timeDateStamp;
    uint32_t symbolTable;
    uint32_t symbolCount;
    uint16_t optionalHeaderSize;
    uint16_t characteristics;
};

struct DataDirectory {
    uint32_t rva;
    uint32_t size;
};

struct OptionalHeader32 {
    uint16_t magic;
    uint8_t linkerMajor;
    uint8_t linkerMinor;
    uint32_t codeSize;
    uint32_t initializedDataSize;
    uint32_t uninitializedDataSize;
    uint32_t entryPoint;
    uint32_t codeBase;
    uint32_t dataBase;
    uint32_t imageBase;
    uint32_t sectionAlignment;
    uint32_t fileAlignment;
    uint16_t versions[6];
    uint32_t win32Version;
    uint32_t imageSize;
    uint32_t headersSize;
    uint32_t checksum;
    uint16_t subsystem;
    uint16_t dllCharacteristics;
    uint32_t stackReserve;
    uint32_t stackCommit;
    uint32_t heapReserve;
    uint32_t heapCommit;
    uint32_t loaderFlags;
    uint32_t directoryCount;
    DataDirectory directories[16];
};

struct SectionHeader {
    char name[8];
    uint32_t virtualSize;
    uint32_t virtualAddress;
    uint32_t rawSize;
    uint32_t rawPointer;
    uint32_t relocationPointer;
    uint32_t lineNumberPointer;
    uint16_t relocationCount;
    uint16_t lineNumberCount;
    uint32_t characteristics;
};

struct ImportDescriptor {
    uint32_t lookupTable;  // names or ordinals of the imports, one 32-bit entry each
    uint32_t timeDateStamp;
    uint32_t forwarderChain;
    uint32_t name;          // the DLL's name
    uint32_t addressTable;  // the entries the loader fills with the addresses
};

struct ExportDirectory {
    uint32_t characteristics;
    uint32_t timeDateStamp;
    uint16_t majorVersion;
    uint16_t minorVersion;
    uint32_t name;
    uint32_t ordinalBase;
    uint32_t functionCount;
    uint32_t nameCount;
    uint32_t functions;  // RVA of the function RVAs, by ordinal - base
    uint32_t names;      // RVA of the name RVAs, sorted
    uint32_t ordinals;   // RVA of the 16-bit ordinal - base of each name
};

// Addresses in it are virtual addresses (image base included), fixed by the base relocations.
struct TlsDirectory32 {
    uint32_t rawDataStart;
    uint32_t rawDataEnd;
    uint32_t indexAddress;
    uint32_t callbacks;  // a zero-ended list of callback addresses
    uint32_t zeroFillSize;
    uint32_t characteristics;
};

static_assert(sizeof(DosHeader) == 64);
static_assert(sizeof(FileHeader) == 20);
static_assert(sizeof(OptionalHeader32) == 224);
static_assert(offsetof(OptionalHeader32, imageBase) == 28);
static_assert(offsetof(OptionalHeader32, dllCharacteristics) == 70);
static_assert(sizeof(SectionHeader) == 40);
static_assert(sizeof(ImportDescriptor) == 20);
static_assert(sizeof(ExportDirectory) == 40);
static_assert(sizeof(TlsDirectory32) == 24);

constexpr uint16_t dosMagic = 0x5A4D;  // "MZ"
constexpr uint32_t peSignature = 0x00004550;
constexpr uint16_t machineI386 = 0x014C;
constexpr uint16_t pe32Magic = 0x010B;
constexpr uint16_t fileRelocationsStripped = 0x0001;
constexpr uint16_t fileDll = 0x2000;
constexpr uint16_t dllDynamicBase = 0x0040;

enum Directory : unsigned { exportDirectory = 0, importDirectory = 1, relocationDirectory = 5, tlsDirectory = 9 };

constexpr uint32_t sectionExecute = 0x20000000;
constexpr uint32_t sectionRead = 0x40000000;
constexpr uint32_t sectionWrite = 0x80000000;

constexpr uint32_t importByOrdinal = 0x80000000;
constexpr unsigned relocationAbsolute = 0;  // padding
constexpr unsigned relocationHighLow = 3;   // a 32-bit address

// The notifications of the entry point and of the TLS callbacks.
constexpr uint32_t dllProcessDetach = 0;
constexpr uint32_t dllProcessAttach = 1;

}  // namespace corvane::sim::pe32
