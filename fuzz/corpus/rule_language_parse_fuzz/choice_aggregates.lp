item(1..4). w(1,3). w(2,1). w(3,2). w(4,5).
1 { in(X) : item(X) } 2.
heavy :- 6 [ in(X) : w(X,W) = W ].
few :- count { in(X) : item(X) } 1.
total(S) :- S = sum [ in(X) : w(X,W) = W ], item(S).
low :- min [ in(X) : w(X,W) = W ] 2.
high :- max [ in(X) : w(X,W) = W ] 4.
all :- in(X) : item(X).
a | b :- not c.
-d :- not d. d :- not -d.
