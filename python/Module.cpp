// quarvex._quarvex: the engine for Python. The package python/quarvex wraps
// it; paths cross as bytes (os.fsencode) so any file name the system allows
// reaches the engine unchanged. Every engine call runs without the
// interpreter lock.
#include "engine/Engine.h"
#include "tools/DefinitionSet.h"
#include "tools/IdOutput.h"
#include "tools/InputSource.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace py = pybind11;
namespace fs = std::filesystem;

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

// Each candidate with its share of all the file's candidates' points (so
// the shares do not change with limit), best first, cut to limit.
py::list candidateTuples(const std::vector<Candidate>& cs, std::optional<std::size_t> limit) {
    std::uint64_t sum = 0;
    for (const auto& c : cs)
        sum += c.points;
    std::size_t n = std::min(cs.size(), limit.value_or(cs.size()));
    py::list out;
    for (std::size_t i = 0; i < n; ++i) {
        const Candidate& c = cs[i];
        double share = std::stod(quarvex::tools::shareDecimal(c.points, sum, cs.size()));
        out.append(py::make_tuple(share, text(c.ext), text(c.type), c.points, text(c.mime)));
    }
    return out;
}

quarvex::tools::JsonOptions jsonOptions(std::optional<std::size_t> limit) {
    return {limit.value_or(quarvex::tools::kAllCandidates), false};
}

// The definitions quarvex-id would use with the same packages: those of each
// package, then (with userDefs) the user's own. Immutable, so any thread may
// use it.
class PyEngine {
public:
    PyEngine(const std::vector<std::string>& packages, bool userDefs) {
        quarvex::tools::DefinitionSet set;
        {
            py::gil_scoped_release unlocked;
            set = quarvex::tools::loadDefinitions(
                packages, userDefs ? quarvex::tools::userDefinitionsFolder() : fs::path());
            if (set.error.empty())
                engine_ = std::make_shared<const Engine>(std::move(set.package));
        }
        if (!set.error.empty())
            throw PackageError(set.error);
        warnings_ = std::move(set.warnings);
        userDefinitions_ = set.userDefinitions;
    }

    std::size_t definitionCount() const { return engine_->definitionCount(); }
    std::size_t userDefinitions() const { return userDefinitions_; }
    const std::vector<std::string>& warnings() const { return warnings_; }

    py::list identify(const std::string& path, std::optional<std::size_t> limit) const {
        quarvex::Identification r;
        {
            py::gil_scoped_release unlocked;
            r = engine_->identifyFile(path);
        }
        if (!r.ok)
            raiseUnreadable(path, r.error);
        return candidateTuples(r.candidates, limit);
    }

    py::list identifyBytes(const py::buffer& data, std::optional<std::size_t> limit) const {
        Py_buffer view;
        if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0)
            throw py::error_already_set();
        // The few bytes the matcher needs are copied while the lock is held:
        // a bytearray may change as soon as it is released.
        quarvex::FileSample sample = quarvex::FileSample::fromBytes(
            static_cast<const std::uint8_t*>(view.buf), static_cast<std::size_t>(view.len));
        PyBuffer_Release(&view);
        std::vector<Candidate> cs;
        {
            py::gil_scoped_release unlocked;
            cs = engine_->identify(sample);
        }
        return candidateTuples(cs, limit);
    }

    // quarvex-id --json's line for one file, newline included.
    py::str jsonLine(const std::string& path, std::optional<std::size_t> limit) const {
        quarvex::Identification r;
        std::string line;
        {
            py::gil_scoped_release unlocked;
            r = engine_->identifyFile(path);
            if (r.ok)
                line = quarvex::tools::formatJson(path, r.candidates, jsonOptions(limit));
        }
        if (!r.ok)
            raiseUnreadable(path, r.error);
        return text(line);
    }

    // The lines of many files in one call, so a batch pays for one crossing:
    // (line, None) for each file answered, (None, message) for each that
    // could not be read, worded as quarvex-id words it.
    py::list jsonLines(const std::vector<std::string>& paths,
                       std::optional<std::size_t> limit) const {
        std::vector<std::pair<bool, std::string>> results(paths.size());
        {
            py::gil_scoped_release unlocked;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                quarvex::Identification r = engine_->identifyFile(paths[i]);
                results[i] =
                    r.ok ? std::pair{true, quarvex::tools::formatJson(paths[i], r.candidates,
                                                                      jsonOptions(limit))}
                         : std::pair{false, quarvex::tools::escapeName(paths[i]) + ": " + r.error};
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
    std::vector<std::string> warnings_;
    std::size_t userDefinitions_ = 0;
};

// quarvex-id's list of files for FILE arguments: with recurse, each folder
// becomes the files below it. (path, None) for each file, (path, message)
// for each folder that could not be read.
py::list inputItems(const std::vector<std::string>& files, bool recurse) {
    std::vector<quarvex::tools::InputItem> items;
    {
        py::gil_scoped_release unlocked;
        quarvex::tools::InputSource source({files, {}, recurse, false});
        while (auto item = source.next())
            items.push_back(std::move(*item));
    }
    py::list out;
    for (const auto& item : items)
        out.append(py::make_tuple(py::bytes(item.path),
                                  item.error.empty() ? py::object(py::none()) : text(item.error)));
    return out;
}

} // namespace

PYBIND11_MODULE(_quarvex, m) {
    m.doc() = "The Quarvex identification engine; use the quarvex package.";
    py::register_exception<PackageError>(m, "PackageError");

    py::class_<PyEngine>(m, "Engine")
        .def(py::init<const std::vector<std::string>&, bool>(), py::arg("packages"),
             py::arg("user_defs"))
        .def_property_readonly("definition_count", &PyEngine::definitionCount)
        .def_property_readonly("user_definitions", &PyEngine::userDefinitions)
        .def_property_readonly("warnings", &PyEngine::warnings)
        .def("identify", &PyEngine::identify, py::arg("path"), py::arg("limit"))
        .def("identify_bytes", &PyEngine::identifyBytes, py::arg("data"), py::arg("limit"))
        .def("json_line", &PyEngine::jsonLine, py::arg("path"), py::arg("limit"))
        .def("json_lines", &PyEngine::jsonLines, py::arg("paths"), py::arg("limit"));

    m.def("input_items", &inputItems, py::arg("files"), py::arg("recurse"));
    m.def("user_definitions_folder",
          [] { return py::bytes(quarvex::tools::userDefinitionsFolder().string()); });
}
