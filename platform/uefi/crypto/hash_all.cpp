// BaseCryptLib hashes on OpenSSL's message digests.
#include <Library/BaseCryptLib.h>

#include <openssl/evp.h>

namespace {

// Hashes a whole buffer in one call, with thin wrappers that differ only in the digest they
// choose. Empty input may come with a null pointer, but any other size needs data. No output size
// is passed, so the caller's buffer must hold the full digest: 20 bytes for SHA-1, 32 for SHA-256
// and SM3, 48 for SHA-384 and 64 for SHA-512.
BOOLEAN HashAll(const EVP_MD *md, const VOID *data, UINTN size, UINT8 *out) {
    if (md == nullptr || out == nullptr || (data == nullptr && size != 0)) {
        return FALSE;
    }
    unsigned int length = 0;
    return EVP_Digest(data, size, out, &length, md, nullptr) == 1 ? TRUE : FALSE;
}

}  // namespace

BOOLEAN EFIAPI Sha1HashAll(IN CONST VOID *Data, IN UINTN DataSize, OUT UINT8 *HashValue) {
    return HashAll(EVP_sha1(), Data, DataSize, HashValue);
}
BOOLEAN EFIAPI Sha256HashAll(IN CONST VOID *Data, IN UINTN DataSize, OUT UINT8 *HashValue) {
    return HashAll(EVP_sha256(), Data, DataSize, HashValue);
}
BOOLEAN EFIAPI Sha384HashAll(IN CONST VOID *Data, IN UINTN DataSize, OUT UINT8 *HashValue) {
    return HashAll(EVP_sha384(), Data, DataSize, HashValue);
}
BOOLEAN EFIAPI Sha512HashAll(IN CONST VOID *Data, IN UINTN DataSize, OUT UINT8 *HashValue) {
    return HashAll(EVP_sha512(), Data, DataSize, HashValue);
}
BOOLEAN EFIAPI Sm3HashAll(IN CONST VOID *Data, IN UINTN DataSize, OUT UINT8 *HashValue) {
    return HashAll(EVP_sm3(), Data, DataSize, HashValue);
}
