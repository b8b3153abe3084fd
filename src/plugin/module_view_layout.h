// The records the module's view points to, whole, and the one number that tells a reader
// whether it was built from the same records as the module.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "cab/cab_state.h"
#include "core/basics.h"
#include "core/driver_controls.h"
#include "core/status_flags.h"
#include "eb/eb_state.h"
#include "p/p_state.h"
#include "plugin/module_view.h"
#include "plugin/module_view_fields.h"
#include "ps/ps_state.h"
#include "sn/sn_state.h"

namespace corvane {

// One data member of a record as this build lays it out.
struct ViewFieldLayout {
    const char* record;
    const char* name;
    std::uint32_t offset;
    std::uint32_t size;  // of the member, every element of an array
    std::uint32_t type;  // what an element is (a floating point, signed or unsigned integer, or a
                         // record of its own) and its size
};

template <typename Member>
constexpr std::uint32_t viewTypeCode() {
    using Element = std::remove_all_extents_t<Member>;
    const std::uint32_t kind = std::is_floating_point_v<Element> ? 1
                               : std::is_signed_v<Element>       ? 2
                               : std::is_integral_v<Element>     ? 3
                                                                 : 4;
    return kind << 16 | static_cast<std::uint32_t>(sizeof(Element));
}

#define CORVANE_VIEW_FIELD_LAYOUT(record, member)                                           \
    ViewFieldLayout{#record, #member, static_cast<std::uint32_t>(offsetof(record, member)), \
                    static_cast<std::uint32_t>(sizeof(record::member)), viewTypeCode<decltype(record::member)>()},

// Every member of the records (module_view_fields.h, written from them by tools/view-fields.py)
// with its place in this build.
constexpr auto moduleViewFieldLayouts() { return std::array{CORVANE_VIEW_RECORD_FIELDS(CORVANE_VIEW_FIELD_LAYOUT)}; }

#undef CORVANE_VIEW_FIELD_LAYOUT

// FIELDS folded into one number, each member's record, name, offset, size and type, with the
// size of a pointer: a reader built from records laid out otherwise, even with two members of
// one type swapped, finds another number and leaves the view alone.
template <std::size_t N>
constexpr std::uint32_t viewLayoutIdentity(const std::array<ViewFieldLayout, N>& fields) {
    std::uint32_t folded = 2166136261u;
    auto fold = [&folded](std::uint32_t value) {
        for (int byte = 0; byte < 4; ++byte) folded = (folded ^ (value >> (8 * byte) & 0xFF)) * 16777619u;
    };
    auto foldText = [&fold](const char* text) {
        for (; *text != '\0'; ++text) fold(static_cast<unsigned char>(*text));
        fold(0);
    };
    for (const ViewFieldLayout& field : fields) {
        foldText(field.record);
        foldText(field.name);
        fold(field.offset);
        fold(field.size);
        fold(field.type);
    }
    fold(static_cast<std::uint32_t>(sizeof(void*)));
    return folded;
}

constexpr std::uint32_t moduleViewLayout() { return viewLayoutIdentity(moduleViewFieldLayouts()); }

}  // namespace corvane
