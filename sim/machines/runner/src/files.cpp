// What a runner reads and writes by name: the host library's checks, whose texts are the runners'.
#include <host_io/files.h>

#include <string>

#include "runner/host.h"

namespace runner {
namespace {

Status status_of(host_io::FileProblem problem) {
    return problem.ok() ? Status() : Status::failure(std::move(problem.text));
}

}  // namespace

Status check_input_file(const std::string &path) {
    return status_of(host_io::check_input_file(path));
}

Status read_input_file(const std::string &path, std::string &contents, std::size_t limit) {
    return status_of(host_io::read_input_file(path, contents, limit));
}

Status check_output_file(const std::string &path) {
    return status_of(host_io::check_output_file(path));
}

Status check_output_dir(const std::string &dir) {
    return status_of(host_io::check_output_dir(dir));
}

Status open_output_file(const std::string &path, int &fd) {
    return status_of(host_io::open_output_file(path, fd));
}

}  // namespace runner
