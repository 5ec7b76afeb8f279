#pragma once

// Standard base64 with "=" padding and no line breaks. Results are allocated with malloc
// and belong to the caller, who frees them with free.

// A new zero-terminated text of 4 * ceil(n / 3) characters; outLength receives that length.
// Null (with a line on standard output) when the buffer cannot be made.
char* base64Encode(const unsigned char* bytes, int n, int* outLength);
// The decoded bytes of the first n characters of text; outSize receives their count.
// Null with outSize 0 for a text that is too short or holds characters outside the
// alphabet, or whose padding leaves nothing to decode.
unsigned char* base64Decode(const char* text, int n, int* outSize);
