@echo off
rem put-picture.cmd PICTURE: copies the one-bit BMP picture PICTURE to the one place
rem monosketch.exe reads, as intelww4.bmp, and makes that folder first where it is missing.
rem The build writes this file with CR LF line ends, as cmd.exe reads its labels right then.
setlocal
set "folder=C:\Users\trebl\Documents\Visual Studio 2013\Projects\monosketch\Debug"
if "%~1"=="" goto usage
if not exist "%~1" goto missing
if not exist "%folder%\" mkdir "%folder%"
rem errorlevel, not ||: wine's cmd takes the || branch after a copy that worked.
copy /y "%~1" "%folder%\intelww4.bmp" >nul
if errorlevel 1 goto failed
echo Copied to %folder%\intelww4.bmp: monosketch draws it.
exit /b 0

:usage
echo Usage: put-picture.cmd PICTURE
echo Copies the picture PICTURE to %folder%\intelww4.bmp, where monosketch reads it.
exit /b 2

:missing
echo There is no file "%~1".
exit /b 1

:failed
echo Cannot copy "%~1" to %folder%\intelww4.bmp.
exit /b 1
