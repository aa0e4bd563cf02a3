@echo off
rem Batch mode the way the README tells a cmd.exe user to run it:
rem   batch_from_cmd.cmd OUT ERR PROGRAM ARGS...
rem runs PROGRAM ARGS with "start /wait /b", standard output into OUT and
rem standard error into ERR, and prints the status that ERRORLEVEL holds.
set out=%~1
set err=%~2
shift
shift
start "" /wait /b %1 %2 %3 %4 %5 %6 > "%out%" 2> "%err%"
echo status=%ERRORLEVEL%
