#pragma once
// Data carried in the program file as RCDATA resources.

#include <string_view>

namespace quorvel {

// The bytes of RCDATA resource `id` of the module that holds this code,
// straight from the loaded image; empty when there is no such resource.
// Resource memory stays mapped for the life of the module and is never
// freed (LoadResource's handle needs no release), so the view stays valid
// for the whole run.
std::string_view ResourceBytes(int id);

}  // namespace quorvel
