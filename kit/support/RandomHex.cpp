/*
 * Turns random bytes from the kernel into lowercase hex, two digits a byte, high half first: 0xA3
 * gives "a3".
 */
#include <sys/random.h>
#include <unistd.h>

#include <support/OS.h>
#include <support/RandomHex.h>

std::string
RandomHex(size_t byteCount)
{
	static const char kHex[] = "0123456789abcdef";
	std::string text;
	uint64 fallback = uint64(system_time()) ^ (uint64(getpid()) << 40);
	for (size_t done = 0; done < byteCount; done++) {
		uint8 byte = 0;
		if (getrandom(&byte, 1, 0) != 1) {
			// Unlikely; time and process number still make a clash improbable.
			fallback = fallback * 6364136223846793005ull + 1442695040888963407ull;
			// The low bits of this kind of generator repeat in short cycles, so the top byte is
			// taken.
			byte = uint8(fallback >> 56);
		}
		text += kHex[byte >> 4];
		text += kHex[byte & 15];
	}
	return text;
}
