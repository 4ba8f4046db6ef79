// The SHA instructions' 64 rounds of one block and the final addition, for
// SHA256CompressInstructions (sha256): the state at {@H}, the block at {@M},
// the round constants at {@K}, given as the registers of each processor.

  movdqu xmm1, [{@H}]
  movdqu xmm2, [{@H} + 16]
  movdqa xmm7, xmm1
  punpcklqdq xmm1, xmm2
  punpckhqdq xmm2, xmm7
  pshufd xmm1, xmm1, $1B
  pshufd xmm2, xmm2, $B1
  movdqu xmm3, [{@M}]
  movdqu xmm0, [{@K}]
  paddd xmm0, xmm3
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  movdqu xmm4, [{@M} + 16]
  movdqu xmm0, [{@K} + 16]
  paddd xmm0, xmm4
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $DC { sha256msg1 xmm3, xmm4 }
  movdqu xmm5, [{@M} + 32]
  movdqu xmm0, [{@K} + 32]
  paddd xmm0, xmm5
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $E5 { sha256msg1 xmm4, xmm5 }
  movdqu xmm6, [{@M} + 48]
  movdqu xmm0, [{@K} + 48]
  paddd xmm0, xmm6
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm6
  palignr xmm7, xmm5, 4
  paddd xmm3, xmm7
  db $0F, $38, $CD, $DE { sha256msg2 xmm3, xmm6 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $EE { sha256msg1 xmm5, xmm6 }
  movdqu xmm0, [{@K} + 64]
  paddd xmm0, xmm3
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm3
  palignr xmm7, xmm6, 4
  paddd xmm4, xmm7
  db $0F, $38, $CD, $E3 { sha256msg2 xmm4, xmm3 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $F3 { sha256msg1 xmm6, xmm3 }
  movdqu xmm0, [{@K} + 80]
  paddd xmm0, xmm4
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm4
  palignr xmm7, xmm3, 4
  paddd xmm5, xmm7
  db $0F, $38, $CD, $EC { sha256msg2 xmm5, xmm4 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $DC { sha256msg1 xmm3, xmm4 }
  movdqu xmm0, [{@K} + 96]
  paddd xmm0, xmm5
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm5
  palignr xmm7, xmm4, 4
  paddd xmm6, xmm7
  db $0F, $38, $CD, $F5 { sha256msg2 xmm6, xmm5 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $E5 { sha256msg1 xmm4, xmm5 }
  movdqu xmm0, [{@K} + 112]
  paddd xmm0, xmm6
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm6
  palignr xmm7, xmm5, 4
  paddd xmm3, xmm7
  db $0F, $38, $CD, $DE { sha256msg2 xmm3, xmm6 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $EE { sha256msg1 xmm5, xmm6 }
  movdqu xmm0, [{@K} + 128]
  paddd xmm0, xmm3
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm3
  palignr xmm7, xmm6, 4
  paddd xmm4, xmm7
  db $0F, $38, $CD, $E3 { sha256msg2 xmm4, xmm3 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $F3 { sha256msg1 xmm6, xmm3 }
  movdqu xmm0, [{@K} + 144]
  paddd xmm0, xmm4
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm4
  palignr xmm7, xmm3, 4
  paddd xmm5, xmm7
  db $0F, $38, $CD, $EC { sha256msg2 xmm5, xmm4 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $DC { sha256msg1 xmm3, xmm4 }
  movdqu xmm0, [{@K} + 160]
  paddd xmm0, xmm5
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm5
  palignr xmm7, xmm4, 4
  paddd xmm6, xmm7
  db $0F, $38, $CD, $F5 { sha256msg2 xmm6, xmm5 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $E5 { sha256msg1 xmm4, xmm5 }
  movdqu xmm0, [{@K} + 176]
  paddd xmm0, xmm6
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm6
  palignr xmm7, xmm5, 4
  paddd xmm3, xmm7
  db $0F, $38, $CD, $DE { sha256msg2 xmm3, xmm6 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $EE { sha256msg1 xmm5, xmm6 }
  movdqu xmm0, [{@K} + 192]
  paddd xmm0, xmm3
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm3
  palignr xmm7, xmm6, 4
  paddd xmm4, xmm7
  db $0F, $38, $CD, $E3 { sha256msg2 xmm4, xmm3 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  db $0F, $38, $CC, $F3 { sha256msg1 xmm6, xmm3 }
  movdqu xmm0, [{@K} + 208]
  paddd xmm0, xmm4
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm4
  palignr xmm7, xmm3, 4
  paddd xmm5, xmm7
  db $0F, $38, $CD, $EC { sha256msg2 xmm5, xmm4 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  movdqu xmm0, [{@K} + 224]
  paddd xmm0, xmm5
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  movdqa xmm7, xmm5
  palignr xmm7, xmm4, 4
  paddd xmm6, xmm7
  db $0F, $38, $CD, $F5 { sha256msg2 xmm6, xmm5 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  movdqu xmm0, [{@K} + 240]
  paddd xmm0, xmm6
  db $0F, $38, $CB, $D1 { sha256rnds2 xmm2, xmm1 }
  pshufd xmm0, xmm0, $0E
  db $0F, $38, $CB, $CA { sha256rnds2 xmm1, xmm2 }
  { back to H's order, added to H }
  movdqa xmm7, xmm1
  punpcklqdq xmm1, xmm2
  punpckhqdq xmm2, xmm7
  pshufd xmm1, xmm1, $B1
  pshufd xmm2, xmm2, $1B
  movdqu xmm7, [{@H}]
  paddd xmm2, xmm7
  movdqu [{@H}], xmm2
  movdqu xmm7, [{@H} + 16]
  paddd xmm1, xmm7
  movdqu [{@H} + 16], xmm1
