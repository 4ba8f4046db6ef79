/* SPDX-License-Identifier: MIT */
/* Preloaded under corvane-cli so that its random bytes (salt, initial vector)
   are the same in every run: byte i of each request is i * 7 + 3. Never for
   real use. */
#include <stddef.h>
#include <sys/types.h>

ssize_t getrandom(void* buffer, size_t length, unsigned int flags)
{
    (void)flags;
    unsigned char* bytes = buffer;
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = (unsigned char)(i * 7 + 3);
    }
    return (ssize_t)length;
}
