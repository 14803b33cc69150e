// BaseCryptLib SHA-256 in steps. The context holds a pointer to OpenSSL's digest context, which
// Init takes and Final gives back.
#include <Library/BaseCryptLib.h>

#include <openssl/evp.h>

#include <cstring>

namespace {

// Runs SHA-256 over data that arrives in pieces: Init, any number of Updates, then Final. The
// caller's buffer stores just a pointer, moved by memcpy so that the buffer needs no alignment.
// Copying the buffer therefore shares one digest state instead of duplicating it.
EVP_MD_CTX *ContextOf(VOID *Sha256Context) {
    EVP_MD_CTX *ctx = nullptr;
    std::memcpy(&ctx, Sha256Context, sizeof(ctx));
    return ctx;
}

void Store(VOID *Sha256Context, EVP_MD_CTX *ctx) {
    std::memcpy(Sha256Context, &ctx, sizeof(ctx));
}

}  // namespace

UINTN EFIAPI Sha256GetContextSize(VOID) {
    return sizeof(EVP_MD_CTX *);
}

BOOLEAN EFIAPI Sha256Init(OUT VOID *Sha256Context) {
    if (Sha256Context == nullptr) {
        return FALSE;
    }
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        // The null marks the context as unusable, so later Update and Final calls return FALSE.
        Store(Sha256Context, nullptr);
        return FALSE;
    }
    Store(Sha256Context, ctx);
    return TRUE;
}

BOOLEAN EFIAPI Sha256Update(IN OUT VOID *Sha256Context, IN CONST VOID *Data, IN UINTN DataSize) {
    if (Sha256Context == nullptr || (Data == nullptr && DataSize != 0)) {
        return FALSE;
    }
    EVP_MD_CTX *ctx = ContextOf(Sha256Context);
    return ctx != nullptr && EVP_DigestUpdate(ctx, Data, DataSize) == 1 ? TRUE : FALSE;
}

BOOLEAN EFIAPI Sha256Final(IN OUT VOID *Sha256Context, OUT UINT8 *HashValue) {
    // A null HashValue returns before the digest context is released, so Final can still be called
    // again.
    if (Sha256Context == nullptr || HashValue == nullptr) {
        return FALSE;
    }
    EVP_MD_CTX *ctx = ContextOf(Sha256Context);
    if (ctx == nullptr) {
        return FALSE;
    }
    unsigned int length = 0;
    const bool ok = EVP_DigestFinal_ex(ctx, HashValue, &length) == 1;
    EVP_MD_CTX_free(ctx);
    // Released even when the digest failed; the null makes a second Final return FALSE instead of
    // freeing twice.
    Store(Sha256Context, nullptr);
    return ok ? TRUE : FALSE;
}
