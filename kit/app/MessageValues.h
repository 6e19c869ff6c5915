// The byte forms of the values a message keeps: fixed sizes of the known
// types, and the coding of references and messengers. Internal to BMessage.
#pragma once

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

std::string EncodeRef(const entry_ref& ref);
bool DecodeRef(const void* data, size_t size, entry_ref* ref);

constexpr size_t kMessengerSize = 9;
std::string EncodeMessenger(int32 looperToken, int32 handlerToken, LooperTarget target);
bool DecodeMessenger(
    const void* data, size_t size, int32* looperToken, int32* handlerToken, LooperTarget* target);

} // namespace MessageValues
