#include "framework/runtime/ErrorBox.h"

#include "framework/runtime/Trace.h"
#include "framework/settings/TextHelpers.h"
#include "platform/MessageBox.h"

#include <cctype>
#include <cstdio>
#include <cxxabi.h>
#include <exception>
#include <memory>

namespace {

constexpr size_t ExceptionTextLimit = 1025;

std::string Demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

bool toStderr = false;

// Box texts break lines the Windows way; a terminal wants plain line feeds.
std::string TerminalText(std::string text) {
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

void ShowBox(const std::string& caption, const std::string& text) {
    if (toStderr || !PlatformErrorBox(caption, text))
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), TerminalText(text).c_str());
}

} // namespace

std::string ProgramTitle() {
    const std::string name = FileNameOf(ProgramPath());
    return name.substr(0, name.find('.'));
}

std::string AppTitle() {
    std::string name = ProgramTitle();
    for (size_t i = 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

void ErrorBox(const std::string& text) {
    ShowBox(AppTitle(), text);
}

void ErrorBoxToStderr(bool on) {
    toStderr = on;
}

void FatalBox(const std::string& text) {
    ShowBox("Error", text);
}

std::string ExceptionText() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    std::string typeName = type ? Demangled(type->name()) : "unknown";
    std::string message;
    const void* address = nullptr;
    try {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
        address = &e;
    } catch (...) {
    }
    if (message.empty() || message.back() != '.') message += '.';
    char head[512];
    std::snprintf(head, sizeof head, "Exception %s in module %s at %p.", typeName.c_str(),
                  FileNameOf(ProgramPath()).c_str(), address);
    std::string text = std::string(head) + "\n" + message;
    if (text.size() > ExceptionTextLimit) text.resize(ExceptionTextLimit);
    return text;
}

void TraceException() {
    if (!TraceActive()) return;
    TraceLine("Error: " + ExceptionText());
    TraceLine("");
}
