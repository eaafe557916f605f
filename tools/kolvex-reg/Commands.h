#pragma once
// The subcommands of kolvex-reg, one function each; main.cpp lists them with their
// switches and help. Each returns the exit status: 0 done, 1 missing or failed (the
// message is on stderr); a UsageError it throws means status 2.

#include "tools/kolvex-reg/CommandLine.h"

namespace kolvex::regtool {

constexpr const char* kTool = "kolvex-reg";

int RunAdd(const CommandLine& p_line);
int RunQuery(const CommandLine& p_line);
int RunDelete(const CommandLine& p_line);
int RunImport(const CommandLine& p_line);
int RunExport(const CommandLine& p_line);
int RunResolve(const CommandLine& p_line);

// An operation failed: the message on stderr, status 1.
int Failed(const std::string& p_sMessage);
// The positional words a subcommand needs, exactly.
void NeedPositional(const CommandLine& p_line, size_t p_nCount, const char* p_sWhat);

} // namespace kolvex::regtool
