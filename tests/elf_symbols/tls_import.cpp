// A shared object that reads a thread-local variable another object defines, both ways a build
// reaches one: initial-exec (a TPOFF64 relocation) and general-dynamic (DTPMOD64 and DTPOFF64).
extern __thread long elf_check_lowest __attribute__((tls_model("initial-exec")));
extern __thread long elf_check_other;

long read_lowest() {
    return elf_check_lowest;
}
long read_other() {
    return elf_check_other;
}
