p(X) :- not q(X).
r(X) :- X = Y + 1.
