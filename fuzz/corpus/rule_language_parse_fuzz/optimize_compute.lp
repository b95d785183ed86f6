v(1..3). e(1,2). e(2,3).
in(X) :- v(X), not out(X). out(X) :- v(X), not in(X).
:- e(X,Y), not in(X), not in(Y).
minimize { in(X) : v(X) }.
maximize [ out(X) : v(X) = X ].
compute 2 { not out(1) }.
