#!/usr/bin/env python3
# A window that is shown and then answers no key for SECONDS, as a program
# reading its file before its event loop runs: what window_probe's "loaded"
# must tell from a program that answers at once.
#   python3 bench/late_window.py SECONDS [FILE]   (FILE is ignored)
import sys
import time
import tkinter

root = tkinter.Tk()
text = tkinter.Text(root, insertofftime=0)
text.pack()
text.insert("1.0", "hello\n")
text.focus_set()
root.update()
time.sleep(float(sys.argv[1]))
root.mainloop()
