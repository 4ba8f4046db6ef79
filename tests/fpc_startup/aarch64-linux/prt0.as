/* SPDX-License-Identifier: MIT
   Startup code of a static Free Pascal program for aarch64-linux, which
   Debian's fpc-source lacks: the compiler links prt0.o before the program
   on this target. Assembled into the target's units by tests/fpc_targets.sh.

   The kernel starts the program at _start with sp 16-byte aligned and
   pointing at argc, then argv[0..argc-1], a null pointer, envp[...] and a
   null pointer (the System V ABI's initial process stack). The System unit
   takes these from the variables below (argc, argv, envp; the stack's top
   for its stack check). The frame pointer and the link register are zeroed
   so that a backtrace ends here. The main program does not return: Halt
   and its end both leave through _haltproc, which gets the exit code in w0
   and ends every thread with exit_group (94). */

        .text
        .globl  _start
        .type   _start, %function
_start:
        mov     x29, xzr
        mov     x30, xzr
        mov     x0, sp
        adrp    x1, __stkptr
        str     x0, [x1, :lo12:__stkptr]
        ldr     x2, [x0]
        adrp    x1, operatingsystem_parameter_argc
        str     w2, [x1, :lo12:operatingsystem_parameter_argc]
        add     x3, x0, #8
        adrp    x1, operatingsystem_parameter_argv
        str     x3, [x1, :lo12:operatingsystem_parameter_argv]
        add     x4, x3, x2, lsl #3
        add     x4, x4, #8
        adrp    x1, operatingsystem_parameter_envp
        str     x4, [x1, :lo12:operatingsystem_parameter_envp]
        bl      PASCALMAIN
        mov     w0, wzr
        .size   _start, . - _start

        .globl  _haltproc
        .type   _haltproc, %function
_haltproc:
        mov     x8, #94
        svc     #0
        b       _haltproc
        .size   _haltproc, . - _haltproc

        .bss
        .balign 8
        .globl  __stkptr
        .type   __stkptr, %object
        .size   __stkptr, 8
__stkptr:
        .skip   8
        .globl  operatingsystem_parameter_argv
        .type   operatingsystem_parameter_argv, %object
        .size   operatingsystem_parameter_argv, 8
operatingsystem_parameter_argv:
        .skip   8
        .globl  operatingsystem_parameter_envp
        .type   operatingsystem_parameter_envp, %object
        .size   operatingsystem_parameter_envp, 8
operatingsystem_parameter_envp:
        .skip   8
        .globl  operatingsystem_parameter_argc
        .type   operatingsystem_parameter_argc, %object
        .size   operatingsystem_parameter_argc, 4
operatingsystem_parameter_argc:
        .skip   8

        .section .note.GNU-stack, "", %progbits
