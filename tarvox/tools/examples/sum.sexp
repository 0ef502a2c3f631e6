; a = b + 5, in an initial block of module top
(AstModule "top"
  2: (AstVar "a") (AstVar "b")
     (AstInitial
       2: (AstAssign
            1: (AstAdd 1: (AstVarRef "b") 2: (AstConst 5))
            2: (AstVarRef "a"))))
