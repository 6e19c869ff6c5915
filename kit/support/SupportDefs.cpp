/*
 * Maps status codes to English texts: listed codes by a table, other negated errno values through
 * strerror, the rest to one fallback.
 */
#include <cstring>

#include <support/SupportDefs.h>

const char*
BStatusString(status_t status)
{
	switch (status) {
	case B_OK:
		return "No error";
	case B_ERROR:
		return "General error";
	case B_BAD_TYPE:
		return "Bad type";
	case B_NAME_NOT_FOUND:
		return "Name not found";
	case B_BAD_INDEX:
		return "Index out of range";
	case B_MISMATCHED_VALUES:
		return "Mismatched values";
	case B_BAD_DATA:
		return "Bad data";
	case B_NO_INIT:
		return "Not initialised";
	case B_BAD_HANDLER:
		return "Bad handler";
	case B_BAD_PORT_ID:
		return "The target has gone";
	case B_NOT_A_MESSAGE:
		return "Not a flattened message";
	case B_UNSUPPORTED_VERSION:
		return "Unsupported version";
	case B_NO_DISPLAY:
		return "No display";
	case B_ATTRIBUTE_TOO_BIG:
		return "Not enough room for the file's attributes";
	default:
		break;
	}
	// Values between -65536 and 0 are negated errno numbers, so -2 asks strerror for 2.
	// B_ATTRIBUTE_TOO_BIG also lies there, but the switch has already answered it.
	if (status < 0 && status > B_GENERAL_ERROR_BASE)
		return strerror(-status);
	return "Unknown error";
}
