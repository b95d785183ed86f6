n(1..2).
{ s(X) : n(X) }.
all :- s(X) : n(X).
some :- n(X), s(X), not all.
m(X) :- X = min [ s(Y) : n(Y) = Y ], n(X).
