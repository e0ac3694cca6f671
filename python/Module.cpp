// quarvex._quarvex: the engine for Python. The package python/quarvex wraps
// it; paths cross as bytes (os.fsencode) so any file name the system allows
// reaches the engine unchanged. Every engine call runs without the
// interpreter lock.
#include "engine/Engine.h"
#include "python/ByteSample.h"
#include "tools/FileList.h"
#include "tools/IdOutput.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <optional>
#include <stdexcept>

namespace py = pybind11;

namespace {

using quarvex::Candidate;
using quarvex::Engine;

struct PackageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Texts from a package are UTF-8 by rule, but the package comes over the
// network: a stray byte must not turn a result into an exception.
py::str text(const std::string& s) {
    PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
    if (!o)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(o);
}

// The engine reports strerror's text; its errno lets Python choose the
// fitting OSError subclass (FileNotFoundError, PermissionError, ...).
[[noreturn]] void raiseUnreadable(const std::string& path, const std::string& message) {
    int code = 0;
    for (int e = 1; e < 200 && code == 0; ++e)
        if (message == std::strerror(e))
            code = e;
    PyObject* name =
        PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
    if (!name)
        throw py::error_already_set();
    py::tuple args = py::make_tuple(code, message, py::reinterpret_steal<py::object>(name));
    PyErr_SetObject(PyExc_OSError, args.ptr());
    throw py::error_already_set();
}

std::vector<Candidate> shown(std::vector<Candidate> all, std::optional<std::size_t> limit) {
    if (limit && all.size() > *limit)
        all.resize(*limit);
    return all;
}

py::list candidateTuples(const std::vector<Candidate>& cs) {
    std::uint64_t sum = 0;
    for (const auto& c : cs)
        sum += c.points;
    py::list out;
    for (const auto& c : cs) {
        double share = quarvex::tools::shareTenths(c.points, sum) / 10.0;
        out.append(py::make_tuple(share, text(c.ext), text(c.type), c.points, text(c.mime)));
    }
    return out;
}

// A loaded package and its matcher; immutable, so any thread may use it.
class PyEngine {
public:
    explicit PyEngine(const std::string& packagePath) {
        std::string error;
        {
            py::gil_scoped_release unlocked;
            engine_ = Engine::fromFile(packagePath, &error);
        }
        if (engine_->definitionCount() == 0)
            throw PackageError(packagePath + ": " + error);
    }

    std::size_t definitionCount() const { return engine_->definitionCount(); }

    py::list identify(const std::string& path, std::optional<std::size_t> limit) const {
        quarvex::Identification r;
        {
            py::gil_scoped_release unlocked;
            r = engine_->identifyFile(path);
        }
        if (!r.ok)
            raiseUnreadable(path, r.error);
        return candidateTuples(shown(std::move(r.candidates), limit));
    }

    py::list identifyBytes(const py::buffer& data, std::optional<std::size_t> limit) const {
        Py_buffer view;
        if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0)
            throw py::error_already_set();
        // The few bytes the matcher needs are copied while the lock is held:
        // a bytearray may change as soon as it is released.
        quarvex::FileSample sample = quarvex::python::sampleOfBytes(
            static_cast<const std::uint8_t*>(view.buf), static_cast<std::size_t>(view.len));
        PyBuffer_Release(&view);
        std::vector<Candidate> cs;
        {
            py::gil_scoped_release unlocked;
            cs = engine_->identify(sample);
        }
        return candidateTuples(shown(std::move(cs), limit));
    }

    // quarvex-id --json's line for one file, newline included.
    py::str jsonLine(const std::string& path, std::optional<std::size_t> limit) const {
        quarvex::Identification r;
        std::string line;
        {
            py::gil_scoped_release unlocked;
            r = engine_->identifyFile(path);
            if (r.ok)
                line = quarvex::tools::formatJson(path, shown(std::move(r.candidates), limit));
        }
        if (!r.ok)
            raiseUnreadable(path, r.error);
        return text(line);
    }

    // The lines of many files in one call, so a batch pays for one crossing:
    // (line, None) for each file answered, (None, error) for each unreadable.
    py::list jsonLines(const std::vector<std::string>& paths,
                       std::optional<std::size_t> limit) const {
        std::vector<std::pair<bool, std::string>> results(paths.size());
        {
            py::gil_scoped_release unlocked;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                quarvex::Identification r = engine_->identifyFile(paths[i]);
                results[i] =
                    r.ok ? std::pair{true, quarvex::tools::formatJson(
                                               paths[i], shown(std::move(r.candidates), limit))}
                         : std::pair{false, std::move(r.error)};
            }
        }
        py::list out;
        for (const auto& [ok, s] : results)
            out.append(ok ? py::make_tuple(text(s), py::none())
                          : py::make_tuple(py::none(), text(s)));
        return out;
    }

private:
    std::shared_ptr<const Engine> engine_;
};

} // namespace

PYBIND11_MODULE(_quarvex, m) {
    m.doc() = "The Quarvex identification engine; use the quarvex package.";
    py::register_exception<PackageError>(m, "PackageError");

    py::class_<PyEngine>(m, "Engine")
        .def(py::init<const std::string&>(), py::arg("package_path"))
        .def_property_readonly("definition_count", &PyEngine::definitionCount)
        .def("identify", &PyEngine::identify, py::arg("path"), py::arg("limit"))
        .def("identify_bytes", &PyEngine::identifyBytes, py::arg("data"), py::arg("limit"))
        .def("json_line", &PyEngine::jsonLine, py::arg("path"), py::arg("limit"))
        .def("json_lines", &PyEngine::jsonLines, py::arg("paths"), py::arg("limit"));

    m.def(
        "expand_paths",
        [](const std::vector<std::string>& paths, bool recurse) {
            std::vector<std::string> out;
            {
                py::gil_scoped_release unlocked;
                out = quarvex::tools::expandPaths(paths, recurse);
            }
            py::list list;
            for (const auto& p : out)
                list.append(py::bytes(p));
            return list;
        },
        py::arg("paths"), py::arg("recurse"),
        "quarvex-id's list of files: with recurse, each folder becomes the files below it.");
}
