// The byte forms of the values a message keeps: fixed sizes of the known
// types, and the coding of references and messengers. Internal to BMessage.
#pragma once

#include <bit>
#include <string>

#include <app/LooperTarget.h>
#include <storage/EntryRef.h>
#include <support/SupportDefs.h>

namespace MessageValues {

// The size every value of a type must have, or 0 for types of any size.
size_t FixedSize(type_code type);

// Checks bytes of a known type (fixed size, one terminated string, well-formed
// reference). Nested messages are checked by the message reader itself.
bool IsValid(type_code type, const void* data, size_t size);

// Numbers are kept in the host's byte order and flattened little-endian:
// the value's bytes in the order to, from the order from. Types made of
// single bytes, references and messengers (coded little-endian already)
// and nested messages (flat already) come back as they are.
std::string Reordered(
    type_code type, const void* data, size_t size, std::endian from, std::endian to);

std::string EncodeRef(const entry_ref& ref);
bool DecodeRef(const void* data, size_t size, entry_ref* ref);

constexpr size_t kMessengerSize = 9;
std::string EncodeMessenger(int32 looperToken, int32 handlerToken, LooperTarget target);
bool DecodeMessenger(
    const void* data, size_t size, int32* looperToken, int32* handlerToken, LooperTarget* target);

} // namespace MessageValues
