#pragma once
// The archive tool's command: "/resWriter" with "-f=" and "-a=" arguments.
// Returns the process exit code.
int resWriterMain(int argc, char** argv);
