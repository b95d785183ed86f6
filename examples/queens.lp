% n queens on an n x n board, no two on a row, column or diagonal.
#const n=8.
d(1..n).
1 { q(X,Y) : d(Y) } 1 :- d(X).
:- q(X,Y), q(X2,Y), X < X2.
:- q(X,Y), q(X2,Y2), X < X2, X2 - X == Y2 - Y.
:- q(X,Y), q(X2,Y2), X < X2, X2 - X == Y - Y2.
#hide. #show q/2.
