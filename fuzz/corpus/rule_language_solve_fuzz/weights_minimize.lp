x(1..3). w(1,2). w(2,1). w(3,3).
{ p(X) } :- x(X).
:- not 3 [ p(X) : w(X,W) = W ].
minimize [ p(X) : w(X,W) = W ].
